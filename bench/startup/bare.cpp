// The yardstick for the game's start-up: an empty Qt Widgets main window of the game's size.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    // The game's window: a 684 x 410 client area under an 18-pixel menu bar.
    window.setFixedSize(684, 428);
    window.show();
    return app.exec();
}
