// The AT-SPI events the game sends itself, next to Qt's bridge, on the bridge's own connection.
#include "ui/screenreader.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include "ui/boardpanel.h"

namespace kerbona::ui {

namespace {

// The name Qt gives its connection to the accessibility bus, and the paths it serves there.
const QString kBridgeConnection = QStringLiteral("a11y");
const QString kObjectPath = QStringLiteral("/org/a11y/atspi/accessible/");
const QString kRootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// An object:property-change event as libatspi reads it: the property, two unused numbers, the
// new text, and the application's root.
void sendPropertyChange(QAccessibleInterface* iface, const QString& property, const QString& text) {
    if (!iface || !iface->isValid())
        return;
    QDBusConnection bus(kBridgeConnection);
    if (!bus.isConnected())
        return;
    const QString path = kObjectPath + QString::number(QAccessible::uniqueId(iface));
    QDBusArgument root;
    root.beginStructure();
    root << bus.baseService() << QDBusObjectPath(kRootPath);
    root.endStructure();
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("PropertyChange"));
    signal << property << 0 << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(root);
    bus.send(signal);
}

const char* const kDialogText = "kerbonaDialogText";

class DialogTextAccessible : public QAccessibleWidget {
public:
    explicit DialogTextAccessible(QWidget* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->property("text").toString();
        return QAccessibleWidget::text(t);
    }

    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        QList<QPair<QAccessibleInterface*, QAccessible::Relation>> kept;
        for (const auto& relation : QAccessibleWidget::relations(match)) {
            if (!(relation.second & QAccessible::Label))
                kept.append(relation);
        }
        return kept;
    }
};

QAccessibleInterface* dialogTextFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("QLabel") && object->property(kDialogText).toBool())
        return new DialogTextAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

void onUpdate(QAccessibleEvent* event);

QAccessible::UpdateHandler previousHandler = nullptr;

// The handling the event would have had: a handler installed before, or Qt's bridge, which Qt
// reaches only while no handler is installed.
void forward(QAccessibleEvent* event) {
    if (previousHandler) {
        previousHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(onUpdate);
}

void onUpdate(QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    switch (event->type()) {
        case QAccessible::NameChanged:
            sendPropertyChange(iface, QStringLiteral("accessible-name"),
                               iface ? iface->text(QAccessible::Name) : QString());
            return;
        case QAccessible::DescriptionChanged:
            sendPropertyChange(iface, QStringLiteral("accessible-description"),
                               iface ? iface->text(QAccessible::Description) : QString());
            return;
        case QAccessible::Focus:
            // The board is one keyboard stop, but what the player is on is its focused square.
            if (auto* board = qobject_cast<BoardPanel*>(event->object())) {
                board->announceFocus();
                return;
            }
            break;
        default:
            break;
    }
    forward(event);
}

}  // namespace

void installScreenReaderEvents() {
    static const bool installed = [] {
        previousHandler = QAccessible::installUpdateHandler(onUpdate);
        QAccessible::installFactory(dialogTextFactory);
        return true;
    }();
    (void)installed;
}

void readWithDialogText(QWidget* label) {
    installScreenReaderEvents();
    label->setProperty(kDialogText, true);
    // With a screen reader running, Qt made the label's interface as it created the label; the
    // next one is made by the factory above.
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label)) {
        if (!dynamic_cast<DialogTextAccessible*>(iface))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

void announce(QWidget* focused, const QString& text) {
    if (!focused || text.isEmpty())
        return;
    const QString before = focused->accessibleDescription();
    focused->setAccessibleDescription(text);
    focused->setAccessibleDescription(before);
}

}  // namespace kerbona::ui
