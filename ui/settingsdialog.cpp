// The settings dialog: the controls show and edit the one copy of the settings in force.
#include "ui/settingsdialog.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QShowEvent>

#include "data/difficultyscale.h"
#include "data/records.h"
#include "data/settingsfile.h"
#include "ui/controls.h"
#include "ui/groupframe.h"
#include "ui/guard.h"
#include "ui/messagebox.h"
#include "ui/screenreader.h"

namespace kerbona::ui {

namespace {

// The window's texts, in one place, where Qt Linguist finds them under the window's name.
struct Texts {
    QString caption = QCoreApplication::translate("SettingsDialog", "Beállítások");
    QString ok = QCoreApplication::translate("SettingsDialog", "OK");
    QString difficulty = QCoreApplication::translate("SettingsDialog", " Nehézségi szint ");
    QString fields = QCoreApplication::translate("SettingsDialog", "mező eltüntetése");
    QString seconds = QCoreApplication::translate("SettingsDialog", "másodpercenként");
    QString easy = QCoreApplication::translate("SettingsDialog", "Könnyű");
    QString hard = QCoreApplication::translate("SettingsDialog", "Nehéz");
    QString hints = QCoreApplication::translate(
        "SettingsDialog", "&Lehetséges mezők automatikus felderítése és jelölése");
    QString nameGroup =
        QCoreApplication::translate("SettingsDialog", " Alapértelmezett játékosnév ");
    QString firstMove = QCoreApplication::translate("SettingsDialog", " Kezdő lépés ");
    QString player = QCoreApplication::translate("SettingsDialog", "Játékos");
    QString computer = QCoreApplication::translate("SettingsDialog", "Számítógép");
    QString soundAndPicture = QCoreApplication::translate("SettingsDialog", " Hang és kép ");
    QString sound = QCoreApplication::translate("SettingsDialog", "&Hang");
    QString background = QCoreApplication::translate("SettingsDialog", "Háttérké&p");
    QString defaults = QCoreApplication::translate("SettingsDialog", "&Alapértelmezés");
    QString cannotSave = QCoreApplication::translate(
        "SettingsDialog", "A beállításokat nem lehet menteni. Valószínűleg írásvédett a lemez.");
    QString appTitle = QCoreApplication::translate("SettingsDialog", "Kerbona");
    QString countName =
        QCoreApplication::translate("SettingsDialog", "Egyszerre eltüntetett mezők száma");
    QString intervalName =
        QCoreApplication::translate("SettingsDialog", "Másodpercek két eltüntetés között");
    QString trackBarName = QCoreApplication::translate("SettingsDialog", "Nehézségi szint");
    QString trackBarDescription =
        QCoreApplication::translate("SettingsDialog", "Balra könnyebb, jobbra nehezebb");
    // What a track bar position stands for, said as it moves: %1 squares every %2 seconds.
    QString trackBarValue =
        QCoreApplication::translate("SettingsDialog", "%1 mező, %2 másodpercenként");
    QString nameBox = QCoreApplication::translate("SettingsDialog", "Alapértelmezett játékosnév");
    QString speakerName = QCoreApplication::translate("SettingsDialog", "Hangszóró");
    QString speakerDescription =
        QCoreApplication::translate("SettingsDialog", "Egy hangszóródoboz");
    QString gearName = QCoreApplication::translate("SettingsDialog", "Fogaskerék");
    QString gearDescription =
        QCoreApplication::translate("SettingsDialog", "Egy sárgaréz fogaskerék");
};

// Made at the first call, which is the constructor's, and kept until the process ends. A
// translator has to be installed before that; one installed later does not change these texts.
const Texts& texts() {
    static const Texts t;
    return t;
}

}  // namespace

namespace {

void showCannotSave(QWidget* parent) {
    showMessage(parent, QMessageBox::Information, texts().appTitle, texts().cannotSave);
}

// A radio group shares its height out among its items, one column of equal rows below the caption,
// each item centred in its row.
void arrangeRadioItems(QGroupBox* group, std::initializer_list<QRadioButton*> items) {
    // The group must have its final size and font by now, and there must be at least one item, as
    // the room is divided by their count. With a height of 89 and a text height of 16, the room is
    // 68, so two items get 34 each and start at 17 and 51. Pixels left over by the division are
    // split above and below the column.
    const int textHeight = group->fontMetrics().height();
    const int room = group->height() - textHeight - 5;
    const int count = int(items.size());
    const int rowHeight = room / count;
    const int top = textHeight + 1 + (room % count) / 2;
    int row = 0;
    for (QRadioButton* item : items)
        item->setGeometry(8, top + row++ * rowHeight, group->width() - 10, rowHeight);
}

// Texts in the settings are UTF-8. The bindings write them with toStdString(), which is UTF-8 as
// well, so accented letters survive the way there and back.
QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

// The settings are held by reference and must outlive the dialog, whose destructor still writes to
// them. onChange holds one callback, so one dialog at a time can follow the same settings.
SettingsDialog::SettingsDialog(data::SettingsInForce& inForce, Save save, QWidget* parent)
    : FixedDialog(texts().caption, 463, 246, Centring::EveryTimeShown, parent),
      inForce_(inForce),
      save_(std::move(save)) {
    // The controls mirror the settings in force once they are made; until then the settings are
    // the only copy, and the game reads them there.
    inForce_.onChange = [this](data::Setting s) { refresh(s); };
}

void SettingsDialog::build() {
    const Texts& t = texts();

    // The widgets are made in their tab order: BitBtn1, GroupBox1, GroupBox4, RadioGroup1,
    // GroupBox2, btnDefault.
    BitBtn1 =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(372, 213, 85, 25));
    BitBtn1->setDefault(true);

    GroupBox1 = new GroupFrame(t.difficulty, this);
    GroupBox1->setGeometry(8, 8, 289, 161);
    const data::SettingRow& fields = data::settingRow(data::Setting::RemoveCount);
    SpinEdit2 = new SpinEdit(fields.min, fields.max, GroupBox1);
    SpinEdit2->setGeometry(16, 21, 33, 22);
    SpinEdit2->setAccessibleName(t.countName);
    Label2 = makeLabel(GroupBox1, t.fields, 54, 25);
    const data::SettingRow& seconds = data::settingRow(data::Setting::RemoveInterval);
    SpinEdit1 = new SpinEdit(seconds.min, seconds.max, GroupBox1);
    SpinEdit1->setGeometry(138, 21, 41, 22);
    SpinEdit1->setAccessibleName(t.intervalName);
    Label1 = makeLabel(GroupBox1, t.seconds, 184, 25);
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setGeometry(8, 64, 273, 17);
    TrackBar1->setRange(0, data::difficulty::kTop);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(1);
    TrackBar1->setFocusPolicy(Qt::StrongFocus);
    TrackBar1->setAccessibleName(t.trackBarName);
    TrackBar1->setAccessibleDescription(t.trackBarDescription);
    Label3 = makeLabel(GroupBox1, t.easy, 14, 83);
    Label4 = makeLabel(GroupBox1, t.hard, 245, 83);
    CheckBox2 = new QCheckBox(t.hints, GroupBox1);
    CheckBox2->setGeometry(8, 128, 273, 17);

    GroupBox4 = new GroupFrame(t.nameGroup, this);
    GroupBox4->setGeometry(8, 176, 289, 62);
    Edit1 = new QLineEdit(GroupBox4);
    Edit1->setGeometry(8, 24, 273, 21);
    Edit1->setAccessibleName(t.nameBox);
    Edit1->setMaxLength(data::settingRow(data::Setting::DefaultName).max);

    RadioGroup1 = new GroupFrame(t.firstMove, this);
    RadioGroup1->setGeometry(304, 8, 153, 89);
    RadioPlayer = new QRadioButton(t.player, RadioGroup1);
    RadioComputer = new QRadioButton(t.computer, RadioGroup1);
    arrangeRadioItems(RadioGroup1, {RadioPlayer, RadioComputer});

    GroupBox2 = new GroupFrame(t.soundAndPicture, this);
    GroupBox2->setGeometry(304, 104, 153, 62);
    CheckBox3 = new QCheckBox(t.sound, GroupBox2);
    CheckBox3->setGeometry(8, 18, 57, 17);
    BgEnabled = new QCheckBox(t.background, GroupBox2);
    BgEnabled->setGeometry(8, 40, 97, 17);
    Image1 = makePicture(GroupBox2, QStringLiteral(":/art/loudspeaker.svg"), QSize(30, 42),
                         QRect(112, 16, 33, 41));
    Image1->setAccessibleName(t.speakerName);
    Image1->setAccessibleDescription(t.speakerDescription);

    Bevel1 = makeSunkenFrame(this, QRect(304, 176, 62, 62));
    Image2 =
        makePicture(this, QStringLiteral(":/art/gear.svg"), QSize(60, 60), QRect(305, 177, 60, 60));
    Image2->setAccessibleName(t.gearName);
    Image2->setAccessibleDescription(t.gearDescription);

    btnDefault = new QPushButton(t.defaults, this);
    btnDefault->setGeometry(372, 176, 85, 25);

    // A user's change writes through to the settings in force; the program's own writes come
    // back through onChange and find the control already showing the value.
    bindNumberBox(data::Setting::RemoveCount, SpinEdit2, &SettingsDialog::SpinEdit2Change);
    bindNumberBox(data::Setting::RemoveInterval, SpinEdit1, &SettingsDialog::SpinEdit1Change);
    bindCheckBox(data::Setting::Hints, CheckBox2);
    bindCheckBox(data::Setting::Sound, CheckBox3);
    bindCheckBox(data::Setting::Background, BgEnabled);
    bindChoice(data::Setting::StartMode, {RadioPlayer, RadioComputer});
    bindNameBox(data::Setting::DefaultName, Edit1);

    for (const data::SettingRow& row : data::kSettingRows)
        refresh(row.setting);
    TrackBar1->setValue(
        data::difficulty::position(inForce_.removeCount(), inForce_.removeInterval()));

    // Only a user's move (mouse or keys) triggers an action; setValue() from the program does not.
    connect(TrackBar1, &QSlider::actionTriggered, this, [this](int) { TrackBar1Change(); });
    // The position is said with what it stands for, once it has moved; the boxes it sets are
    // not focused and stay quiet.
    sayValueAsNews(TrackBar1);
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
        if (TrackBar1->hasFocus())
            announce(TrackBar1, texts()
                                    .trackBarValue.arg(data::difficulty::fieldsAt(position))
                                    .arg(data::difficulty::secondsAt(position)));
    });
    connect(btnDefault, &QPushButton::clicked, this, &SettingsDialog::btnDefaultClick);
    connect(BitBtn1, &QPushButton::clicked, this, &SettingsDialog::BitBtn1Click);
}

SettingsDialog::~SettingsDialog() {
    // The callback captured this dialog; left in place, the next change of a setting would call
    // into a destroyed object.
    inForce_.onChange = nullptr;
}

void SettingsDialog::refresh(data::Setting setting) {
    if (!isBuilt())
        return;  // made later, from the settings as they are then
    // The setting's enum value is the index, so the values must run from 0 to below kSettingCount.
    if (const auto& show = shows_[static_cast<std::size_t>(setting)])
        show();
}

void SettingsDialog::bindNumberBox(data::Setting s, SpinEdit* box,
                                   void (SettingsDialog::*changed)()) {
    // Every edit goes over as text, not just a finished number. The settings are written first,
    // then the handler runs; it reads the boxes, not the settings.
    connect(box, &SpinEdit::textChanged, this, [this, s, changed](const QString& text) {
        inForce_.setText(s, text.toStdString());
        (this->*changed)();
    });
    shows_[static_cast<std::size_t>(s)] = [this, s, box] {
        box->setText(fromUtf8(inForce_.text(s)));
    };
}

void SettingsDialog::bindCheckBox(data::Setting s, QCheckBox* box) {
    // The background's rule runs in the settings in force, on a real change only.
    connect(box, &QCheckBox::toggled, this, [this, s](bool on) { inForce_.setValue(s, on); });
    shows_[static_cast<std::size_t>(s)] = [this, s, box] {
        box->setChecked(inForce_.value(s) != 0);
    };
}

void SettingsDialog::bindChoice(data::Setting s, std::initializer_list<QRadioButton*> items) {
    // Copied, because the list's own array ends with the call while the lambda kept in shows_
    // needs the buttons for as long as the dialog lives.
    const std::vector<QRadioButton*> list(items);
    const int first = data::settingRow(s).min;
    for (std::size_t i = 0; i < list.size(); ++i) {
        connect(list[i], &QRadioButton::toggled, this, [this, s, value = first + int(i)](bool on) {
            // One choice gives two signals, off for the old button and on for the new; only the
            // second carries the value to write.
            if (on)
                inForce_.setValue(s, value);
        });
    }
    shows_[static_cast<std::size_t>(s)] = [this, s, list, first] {
        // The value in force must lie within the buttons' values, since it is used as an index
        // unchecked. With a lowest value of 0, value 1 picks the second button.
        QRadioButton* chosen = list[static_cast<std::size_t>(inForce_.value(s) - first)];
        chosen->setChecked(true);
        // As in a radio group, Tab enters at the chosen item; the arrows move between them.
        for (QRadioButton* item : list)
            item->setFocusPolicy(item == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    };
}

void SettingsDialog::bindNameBox(data::Setting s, QLineEdit* box) {
    connect(box, &QLineEdit::textChanged, this, [this, s](const QString& text) {
        // When refresh() has just filled the box the texts are equal, and nothing is written back.
        if (fromUtf8(inForce_.text(s)) != text)
            inForce_.setText(s, text.toStdString());
    });
    shows_[static_cast<std::size_t>(s)] = [this, s, box] {
        // Setting even the same text would send the cursor to the end. A letter typed in the
        // middle of the name comes back here through onChange, and the cursor must stay where it
        // was.
        if (box->text() != fromUtf8(inForce_.text(s)))
            box->setText(fromUtf8(inForce_.text(s)));
    };
}

void SettingsDialog::tellCannotSave() {
    showCannotSave(this);
}

// Brings the bar into line with the boxes at each showing, because SpinEditChange() leaves it
// alone while it has the focus. The controls must have been built.
void SettingsDialog::FormShow() {
    TrackBar1->setValue(data::difficulty::position(SpinEdit2->value(), SpinEdit1->value()));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, such as when a minimised window is
    // restored; the bar is then left as it stands.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void SettingsDialog::TrackBar1Change() {
    // The boxes follow the position the user chose; they must not write back into the track
    // bar between the two halves, even where it does not hold the focus.
    const bool wasInside = inTrackBarChange_;
    inTrackBarChange_ = true;
    // Qt signals the action after moving sliderPosition() but before updating value(), which here
    // is still the old one. Writing the count changes its box, which calls SpinEditChange();
    // without the flag that could move the bar, and the next line would read a different position.
    inForce_.setRemoveCount(data::difficulty::fieldsAt(TrackBar1->sliderPosition()));
    inForce_.setRemoveInterval(data::difficulty::secondsAt(TrackBar1->sliderPosition()));
    // Put back rather than cleared, so that a nested call does not lift the guard of the outer
    // one.
    inTrackBarChange_ = wasInside;
}

void SettingsDialog::SpinEdit2Change() {
    SpinEditChange();
}

void SettingsDialog::SpinEdit1Change() {
    SpinEditChange();
}

void SettingsDialog::SpinEditChange() {
    if (TrackBar1->hasFocus() || inTrackBarChange_)
        return;
    // setValue() triggers no action, so TrackBar1Change() does not run and the numbers just typed
    // stay, even if no position of the bar stands for exactly that pair. A position below 0 counts
    // as 0, one above kTop as kTop.
    TrackBar1->setValue(
        std::clamp(data::difficulty::position(SpinEdit2->value(), SpinEdit1->value()), 0,
                   data::difficulty::kTop));
}

void SettingsDialog::btnDefaultClick() {
    // Done first, so that a number box changed by the restoring has the last word on the bar. If
    // neither number changes, the bar stays at 0.
    TrackBar1->setValue(0);
    // The controls follow through onChange; a number box that changes moves the track bar.
    inForce_.restoreBuiltInValues();
}

// OK applies nothing: each edit reached the settings in force as it was made, and closing the
// dialog another way does not take it back. OK only adds the saving, if a save function was given,
// and a failure is told while the dialog is still open beneath the message.
void SettingsDialog::BitBtn1Click() {
    guarded(this, [this] {
        if (save_ && save_() == data::SaveResult::CannotSave) {
            showCannotSave(this);
        }
    });
    accept();  // closes whether or not the save succeeded
}

}  // namespace kerbona::ui
