// The settings dialog: the controls show and edit the one copy of the settings in force.
#include "ui/settingsdialog.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QCoreApplication>
#include <QShowEvent>

#include "data/settingsfile.h"
#include "ui/groupframe.h"
#include "ui/guard.h"
#include "ui/windowkit.h"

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
    QString nameBox = QCoreApplication::translate("SettingsDialog", "Alapértelmezett játékosnév");
    QString speakerName = QCoreApplication::translate("SettingsDialog", "Hangszóró");
    QString speakerDescription =
        QCoreApplication::translate("SettingsDialog", "Egy hangszóródoboz");
    QString gearName = QCoreApplication::translate("SettingsDialog", "Fogaskerék");
    QString gearDescription =
        QCoreApplication::translate("SettingsDialog", "Egy sárgaréz fogaskerék");
};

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
    const int textHeight = group->fontMetrics().height();
    const int room = group->height() - textHeight - 5;
    const int count = int(items.size());
    const int rowHeight = room / count;
    const int top = textHeight + 1 + (room % count) / 2;
    int row = 0;
    for (QRadioButton* item : items)
        item->setGeometry(8, top + row++ * rowHeight, group->width() - 10, rowHeight);
}

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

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
    SpinEdit2 =
        new SpinEdit(data::SettingsInForce::kMinCount, data::SettingsInForce::kMaxCount, GroupBox1);
    SpinEdit2->setGeometry(16, 21, 33, 22);
    SpinEdit2->setAccessibleName(t.countName);
    Label2 = makeLabel(GroupBox1, t.fields, 54, 25);
    SpinEdit1 = new SpinEdit(data::SettingsInForce::kMinInterval,
                             data::SettingsInForce::kMaxInterval, GroupBox1);
    SpinEdit1->setGeometry(138, 21, 41, 22);
    SpinEdit1->setAccessibleName(t.intervalName);
    Label1 = makeLabel(GroupBox1, t.seconds, 184, 25);
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setGeometry(8, 64, 273, 17);
    TrackBar1->setRange(0, 49);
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
    Edit1->setMaxLength(static_cast<int>(data::SettingsInForce::kMaxNameLength));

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

    for (auto s : {data::Setting::RemoveInterval, data::Setting::RemoveCount,
                   data::Setting::StartMode, data::Setting::Hints, data::Setting::Sound,
                   data::Setting::Background, data::Setting::DefaultName}) {
        refresh(s);
    }
    TrackBar1->setValue(10 * inForce_.removeCount() - inForce_.removeInterval());

    // A user's change writes through to the settings in force; the program's own writes come
    // back through onChange and find the control already showing the value.
    connect(SpinEdit2, &SpinEdit::textChanged, this, [this](const QString& text) {
        inForce_.setRemoveCountText(text.toStdString());
        SpinEdit2Change();
    });
    connect(SpinEdit1, &SpinEdit::textChanged, this, [this](const QString& text) {
        inForce_.setRemoveIntervalText(text.toStdString());
        SpinEdit1Change();
    });
    // Only a user's move (mouse or keys) triggers an action; setValue() from the program does not.
    connect(TrackBar1, &QSlider::actionTriggered, this, [this](int) { TrackBar1Change(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this](bool on) { inForce_.setHintsOn(on); });
    connect(CheckBox3, &QCheckBox::toggled, this, [this](bool on) { inForce_.setSoundOn(on); });
    connect(BgEnabled, &QCheckBox::toggled, this, [this](bool) { BgEnabledClick(); });
    connect(RadioPlayer, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            inForce_.setStartMode(0);
    });
    connect(RadioComputer, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            inForce_.setStartMode(1);
    });
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (fromUtf8(inForce_.defaultName()) != text)
            inForce_.setDefaultName(text.toStdString());
    });
    connect(btnDefault, &QPushButton::clicked, this, &SettingsDialog::btnDefaultClick);
    connect(BitBtn1, &QPushButton::clicked, this, &SettingsDialog::BitBtn1Click);
}

SettingsDialog::~SettingsDialog() {
    inForce_.onChange = nullptr;
}

void SettingsDialog::refresh(data::Setting setting) {
    if (!isBuilt())
        return;  // made later, from the settings as they are then
    switch (setting) {
        case data::Setting::RemoveInterval:
            SpinEdit1->setText(fromUtf8(inForce_.removeIntervalText()));
            break;
        case data::Setting::RemoveCount:
            SpinEdit2->setText(fromUtf8(inForce_.removeCountText()));
            break;
        case data::Setting::StartMode: {
            QRadioButton* chosen = inForce_.startMode() == 0 ? RadioPlayer : RadioComputer;
            chosen->setChecked(true);
            // As in a radio group, Tab enters at the chosen item; the arrows move between them.
            for (QRadioButton* item : {RadioPlayer, RadioComputer}) {
                item->setFocusPolicy(item == chosen ? Qt::StrongFocus : Qt::ClickFocus);
            }
            break;
        }
        case data::Setting::Hints:
            CheckBox2->setChecked(inForce_.hintsOn());
            break;
        case data::Setting::Sound:
            CheckBox3->setChecked(inForce_.soundOn());
            break;
        case data::Setting::Background:
            BgEnabled->setChecked(inForce_.backgroundOn());
            break;
        case data::Setting::DefaultName:
            if (Edit1->text() != fromUtf8(inForce_.defaultName())) {
                Edit1->setText(fromUtf8(inForce_.defaultName()));
            }
            break;
    }
}

void SettingsDialog::tellCannotSave() {
    showCannotSave(this);
}

void SettingsDialog::FormShow() {
    TrackBar1->setValue(10 * SpinEdit2->value() - SpinEdit1->value());
}

void SettingsDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void SettingsDialog::TrackBar1Change() {
    // The boxes follow the position the user chose; they must not write back into the track
    // bar between the two halves, even where it does not hold the focus.
    const bool wasInside = inTrackBarChange_;
    inTrackBarChange_ = true;
    inForce_.setRemoveCount(TrackBar1->sliderPosition() / 10 + 1);
    inForce_.setRemoveInterval(10 - TrackBar1->sliderPosition() % 10);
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
    TrackBar1->setValue(std::clamp(10 * SpinEdit2->value() - SpinEdit1->value(), 0, 49));
}

void SettingsDialog::btnDefaultClick() {
    TrackBar1->setValue(0);
    // The controls follow through onChange; a number box that changes moves the track bar.
    inForce_.restoreBuiltInValues();
}

void SettingsDialog::BgEnabledClick() {
    // The background rule runs in the settings in force, on a real change only.
    inForce_.setBackgroundOn(BgEnabled->isChecked());
}

void SettingsDialog::BitBtn1Click() {
    guarded(this, [this] {
        if (save_ && save_() == data::SaveResult::CannotSave) {
            showCannotSave(this);
        }
    });
    accept();  // closes whether or not the save succeeded
}

}  // namespace kerbona::ui
