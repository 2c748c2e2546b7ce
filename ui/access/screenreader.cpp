// The AT-SPI events the game sends itself, next to Qt's bridge, on the bridge's own connection.
#include "ui/access/screenreader.h"

#include <utility>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QPointer>

#include "ui/widgets/boardpanel.h"
#include "ui/widgets/spinedit.h"
#include "ui/widgets/squarebutton.h"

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
// A name set without the event, and one that is owed to the screen reader.
const char* const kUntold = "kerbonaUntold";
const char* const kOwed = "kerbonaNameOwed";
const char* const kValueAsNews = "kerbonaValueAsNews";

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

// While a number box is stepped by a key, its text changes, caret moves and selections are not
// sent, on the box or its line edit: the step replaces and selects its text, and its new value is
// what is to be said.
bool textQuiet(const QObject* object) {
    if (!object)
        return false;
    const auto* box = qobject_cast<const SpinEdit*>(object);
    if (!box)
        box = qobject_cast<const SpinEdit*>(object->parent());
    return box && box->stepping();
}

void onUpdate(QAccessibleEvent* event);

QAccessible::UpdateHandler previousHandler = nullptr;

// The objects with a name (1) or description (2) changed but not yet told, told once the focus
// is elsewhere: the screen reader then updates what it knows and says nothing.
QList<QPointer<QObject>>& owing() {
    static QList<QPointer<QObject>> objects;
    return objects;
}

// Whether a change of this kind is to wait: it is set untold. A told change pays what was owed.
bool owe(QObject* object, int kind) {
    const int owed = object->property(kOwed).toInt();
    if (!object->property(kUntold).toBool()) {
        object->setProperty(kOwed, owed & ~kind);
        return false;
    }
    object->setProperty(kOwed, owed | kind);
    if (!owing().contains(object))
        owing().append(object);
    return true;
}

bool isMenu(QAccessibleInterface* iface) {
    if (!iface || !iface->isValid())
        return false;
    const QAccessible::Role role = iface->role();
    return role == QAccessible::MenuItem || role == QAccessible::MenuBar ||
           role == QAccessible::PopupMenu;
}

enum class OwedBy { Only, AllBut };

// Tells what `object` owes (Only), or what every other object owes (AllBut).
void tellOwed(QObject* object, OwedBy which) {
    const QList<QPointer<QObject>> objects = std::exchange(owing(), {});
    for (const QPointer<QObject>& owner : objects) {
        if (!owner)
            continue;
        if ((owner == object) != (which == OwedBy::Only)) {
            owing().append(owner);
            continue;
        }
        const int owed = owner->property(kOwed).toInt();
        owner->setProperty(kOwed, 0);
        for (const auto type : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
            if (owed & (type == QAccessible::NameChanged ? 1 : 2)) {
                QAccessibleEvent event(owner, type);
                QAccessible::updateAccessibility(&event);
            }
        }
    }
}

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
        case QAccessible::DescriptionChanged: {
            const bool name = event->type() == QAccessible::NameChanged;
            if (QObject* object = event->object(); object && owe(object, name ? 1 : 2))
                return;
            sendPropertyChange(
                iface,
                name ? QStringLiteral("accessible-name") : QStringLiteral("accessible-description"),
                iface ? iface->text(name ? QAccessible::Name : QAccessible::Description)
                      : QString());
            return;
        }
        case QAccessible::ObjectShow:
        case QAccessible::ObjectHide:
            // A square stays a place on the board when it is hidden (see its accessible state):
            // its name says so, and a screen reader would only sift a hundred of these a pause.
            if (qobject_cast<SquareButton*>(event->object()))
                return;
            break;
        case QAccessible::TextInserted:
        case QAccessible::TextRemoved:
        case QAccessible::TextUpdated:
        case QAccessible::TextCaretMoved:
        case QAccessible::TextSelectionChanged:
            if (textQuiet(event->object()))
                return;
            break;
        case QAccessible::ValueChanged:
            if (event->object() && event->object()->property(kValueAsNews).toBool())
                return;
            break;
        case QAccessible::Focus:
            // The board is one keyboard stop, but what the player is on is its focused square.
            if (auto* board = qobject_cast<BoardPanel*>(event->object())) {
                board->announceFocus();
                return;
            }
            // What the newly focused object owes goes first, while the screen reader is still
            // elsewhere; what the others owe once it is on this one. A menu does not take the
            // screen reader's focus from where it was until an item is chosen.
            tellOwed(event->object(), OwedBy::Only);
            forward(event);
            if (!isMenu(iface))
                tellOwed(event->object(), OwedBy::AllBut);
            return;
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

void sayValueAsNews(QWidget* control) {
    installScreenReaderEvents();
    control->setProperty(kValueAsNews, true);
}

void rename(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name)
        widget->setAccessibleName(name);
}

void renameUntold(QWidget* widget, const QString& name) {
    widget->setProperty(kUntold, true);
    widget->setAccessibleName(name);
    widget->setProperty(kUntold, false);
}

void announce(QWidget* focused, const QString& text) {
    if (!focused || text.isEmpty())
        return;
    const QString before = focused->accessibleDescription();
    focused->setAccessibleDescription(text);
    if (before.isEmpty()) {
        focused->setAccessibleDescription(before);  // an empty description is not said
    } else {
        // Told as it was once the focus has left: the screen reader would say it now.
        focused->setProperty(kUntold, true);
        focused->setAccessibleDescription(before);
        focused->setProperty(kUntold, false);
    }
}

}  // namespace kerbona::ui
