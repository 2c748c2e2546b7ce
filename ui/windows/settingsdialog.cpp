// The settings dialog: the controls show and edit the one copy of the settings in force.
#include "ui/windows/settingsdialog.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QShowEvent>

#include "data/difficultyscale.h"
#include "data/records.h"
#include "data/settingsfile.h"
#include "ui/access/screenreader.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/groupframe.h"
#include "ui/windows/guard.h"
#include "ui/windows/messagebox.h"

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

    // The widgets are made in their tab order: okButton, difficultyGroup, nameGroup,
    // firstMoveGroup, soundAndPictureGroup, defaultsButton.
    okButton =
        makeGlyphButton(this, t.ok, QStringLiteral(":/art/glyph-ok.svg"), QRect(372, 213, 85, 25));
    okButton->setDefault(true);

    difficultyGroup = new GroupFrame(t.difficulty, this);
    difficultyGroup->setGeometry(8, 8, 289, 161);
    const data::SettingRow& fields = data::settingRow(data::Setting::RemoveCount);
    removalCountBox = new SpinEdit(fields.min, fields.max, difficultyGroup);
    removalCountBox->setGeometry(16, 21, 33, 22);
    removalCountBox->setAccessibleName(t.countName);
    removalCountLabel = makeLabel(difficultyGroup, t.fields, 54, 25);
    const data::SettingRow& seconds = data::settingRow(data::Setting::RemoveInterval);
    removalIntervalBox = new SpinEdit(seconds.min, seconds.max, difficultyGroup);
    removalIntervalBox->setGeometry(138, 21, 41, 22);
    removalIntervalBox->setAccessibleName(t.intervalName);
    removalIntervalLabel = makeLabel(difficultyGroup, t.seconds, 184, 25);
    difficultySlider = new QSlider(Qt::Horizontal, difficultyGroup);
    difficultySlider->setGeometry(8, 64, 273, 17);
    difficultySlider->setRange(0, data::difficulty::kTop);
    difficultySlider->setSingleStep(1);
    difficultySlider->setPageStep(2);
    difficultySlider->setTickPosition(QSlider::TicksBelow);
    difficultySlider->setTickInterval(1);
    difficultySlider->setFocusPolicy(Qt::StrongFocus);
    difficultySlider->setAccessibleName(t.trackBarName);
    difficultySlider->setAccessibleDescription(t.trackBarDescription);
    easyLabel = makeLabel(difficultyGroup, t.easy, 14, 83);
    hardLabel = makeLabel(difficultyGroup, t.hard, 245, 83);
    hintsCheck = new QCheckBox(t.hints, difficultyGroup);
    hintsCheck->setGeometry(8, 128, 273, 17);

    nameGroup = new GroupFrame(t.nameGroup, this);
    nameGroup->setGeometry(8, 176, 289, 62);
    defaultNameEdit = new QLineEdit(nameGroup);
    defaultNameEdit->setGeometry(8, 24, 273, 21);
    defaultNameEdit->setAccessibleName(t.nameBox);
    defaultNameEdit->setMaxLength(data::settingRow(data::Setting::DefaultName).max);

    firstMoveGroup = new GroupFrame(t.firstMove, this);
    firstMoveGroup->setGeometry(304, 8, 153, 89);
    playerFirstRadio = new QRadioButton(t.player, firstMoveGroup);
    computerFirstRadio = new QRadioButton(t.computer, firstMoveGroup);
    arrangeRadioItems(firstMoveGroup, {playerFirstRadio, computerFirstRadio});

    soundAndPictureGroup = new GroupFrame(t.soundAndPicture, this);
    soundAndPictureGroup->setGeometry(304, 104, 153, 62);
    soundCheck = new QCheckBox(t.sound, soundAndPictureGroup);
    soundCheck->setGeometry(8, 18, 57, 17);
    backgroundCheck = new QCheckBox(t.background, soundAndPictureGroup);
    backgroundCheck->setGeometry(8, 40, 97, 17);
    speakerPicture = makePicture(soundAndPictureGroup, QStringLiteral(":/art/loudspeaker.svg"),
                                 QSize(30, 42), QRect(112, 16, 33, 41));
    speakerPicture->setAccessibleName(t.speakerName);
    speakerPicture->setAccessibleDescription(t.speakerDescription);

    gearFrame = makeSunkenFrame(this, QRect(304, 176, 62, 62));
    gearPicture =
        makePicture(this, QStringLiteral(":/art/gear.svg"), QSize(60, 60), QRect(305, 177, 60, 60));
    gearPicture->setAccessibleName(t.gearName);
    gearPicture->setAccessibleDescription(t.gearDescription);

    defaultsButton = new QPushButton(t.defaults, this);
    defaultsButton->setGeometry(372, 176, 85, 25);

    // A user's change writes through to the settings in force; the program's own writes come
    // back through onChange and find the control already showing the value.
    bindNumberBox(data::Setting::RemoveCount, removalCountBox,
                  &SettingsDialog::onRemovalCountChanged);
    bindNumberBox(data::Setting::RemoveInterval, removalIntervalBox,
                  &SettingsDialog::onRemovalIntervalChanged);
    bindCheckBox(data::Setting::Hints, hintsCheck);
    bindCheckBox(data::Setting::Sound, soundCheck);
    bindCheckBox(data::Setting::Background, backgroundCheck);
    bindChoice(data::Setting::StartMode, {playerFirstRadio, computerFirstRadio});
    bindNameBox(data::Setting::DefaultName, defaultNameEdit);

    for (const data::SettingRow& row : data::kSettingRows)
        refresh(row.setting);
    difficultySlider->setValue(
        data::difficulty::position(inForce_.removeCount(), inForce_.removeInterval()));

    // Only a user's move (mouse or keys) triggers an action; setValue() from the program does not.
    connect(difficultySlider, &QSlider::actionTriggered, this,
            [this](int) { onDifficultySliderMoved(); });
    // The position is said with what it stands for, once it has moved; the boxes it sets are
    // not focused and stay quiet.
    sayValueAsNews(difficultySlider);
    connect(difficultySlider, &QSlider::valueChanged, this, [this](int position) {
        if (difficultySlider->hasFocus())
            announce(difficultySlider, texts()
                                           .trackBarValue.arg(data::difficulty::fieldsAt(position))
                                           .arg(data::difficulty::secondsAt(position)));
    });
    connect(defaultsButton, &QPushButton::clicked, this, &SettingsDialog::onDefaultsClicked);
    connect(okButton, &QPushButton::clicked, this, &SettingsDialog::onOkClicked);
}

SettingsDialog::~SettingsDialog() {
    inForce_.onChange = nullptr;
}

void SettingsDialog::refresh(data::Setting setting) {
    if (!isBuilt())
        return;  // made later, from the settings as they are then
    if (const auto& show = shows_[static_cast<std::size_t>(setting)])
        show();
}

void SettingsDialog::bindNumberBox(data::Setting s, SpinEdit* box,
                                   void (SettingsDialog::*changed)()) {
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
    const std::vector<QRadioButton*> list(items);
    const int first = data::settingRow(s).min;
    for (std::size_t i = 0; i < list.size(); ++i) {
        connect(list[i], &QRadioButton::toggled, this, [this, s, value = first + int(i)](bool on) {
            if (on)
                inForce_.setValue(s, value);
        });
    }
    shows_[static_cast<std::size_t>(s)] = [this, s, list, first] {
        QRadioButton* chosen = list[static_cast<std::size_t>(inForce_.value(s) - first)];
        chosen->setChecked(true);
        // As in a radio group, Tab enters at the chosen item; the arrows move between them.
        for (QRadioButton* item : list)
            item->setFocusPolicy(item == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    };
}

void SettingsDialog::bindNameBox(data::Setting s, QLineEdit* box) {
    connect(box, &QLineEdit::textChanged, this, [this, s](const QString& text) {
        if (fromUtf8(inForce_.text(s)) != text)
            inForce_.setText(s, text.toStdString());
    });
    shows_[static_cast<std::size_t>(s)] = [this, s, box] {
        if (box->text() != fromUtf8(inForce_.text(s)))
            box->setText(fromUtf8(inForce_.text(s)));
    };
}

void SettingsDialog::tellCannotSave() {
    showCannotSave(this);
}

void SettingsDialog::placeSliderByBoxes() {
    difficultySlider->setValue(
        data::difficulty::position(removalCountBox->value(), removalIntervalBox->value()));
}

void SettingsDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        placeSliderByBoxes();
    QDialog::showEvent(event);
}

void SettingsDialog::onDifficultySliderMoved() {
    // The boxes follow the position the user chose; they must not write back into the track
    // bar between the two halves, even where it does not hold the focus.
    const bool wasInside = inSliderMove_;
    inSliderMove_ = true;
    inForce_.setRemoveCount(data::difficulty::fieldsAt(difficultySlider->sliderPosition()));
    inForce_.setRemoveInterval(data::difficulty::secondsAt(difficultySlider->sliderPosition()));
    inSliderMove_ = wasInside;
}

void SettingsDialog::onRemovalCountChanged() {
    onNumberBoxChanged();
}

void SettingsDialog::onRemovalIntervalChanged() {
    onNumberBoxChanged();
}

void SettingsDialog::onNumberBoxChanged() {
    if (difficultySlider->hasFocus() || inSliderMove_)
        return;
    difficultySlider->setValue(std::clamp(
        data::difficulty::position(removalCountBox->value(), removalIntervalBox->value()), 0,
        data::difficulty::kTop));
}

void SettingsDialog::onDefaultsClicked() {
    difficultySlider->setValue(0);
    // The controls follow through onChange; a number box that changes moves the track bar.
    inForce_.restoreBuiltInValues();
}

void SettingsDialog::onOkClicked() {
    guarded(this, [this] {
        if (save_ && save_() == data::SaveResult::CannotSave) {
            showCannotSave(this);
        }
    });
    accept();  // closes whether or not the save succeeded
}

}  // namespace kerbona::ui
