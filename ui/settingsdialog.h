// The settings dialog "Beállítások": its controls mirror the settings in force.
#pragma once

#include <array>
#include <functional>
#include <initializer_list>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "data/settingsfile.h"
#include "data/settingsinforce.h"
#include "ui/spinedit.h"

#include "ui/fixeddialog.h"

namespace kerbona::ui {

class SettingsDialog : public FixedDialog {
    Q_OBJECT
public:
    // What OK does to keep the settings in force; without it OK only closes.
    using Save = std::function<data::SaveResult()>;

    explicit SettingsDialog(data::SettingsInForce& inForce, Save save = {},
                            QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The fixed message that the settings cannot be saved, over this dialog.
    void tellCannotSave();

    // The controls, by the names the game's rules use.
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    SpinEdit* SpinEdit2 = nullptr;  // squares removed at a time
    QLabel* Label2 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;  // seconds between removals
    QLabel* Label1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // hints
    QGroupBox* GroupBox4 = nullptr;
    QLineEdit* Edit1 = nullptr;  // default player name
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioPlayer = nullptr;
    QRadioButton* RadioComputer = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;  // sound
    QCheckBox* BgEnabled = nullptr;  // background picture
    QLabel* Image1 = nullptr;
    QWidget* Bevel1 = nullptr;
    QLabel* Image2 = nullptr;
    QPushButton* btnDefault = nullptr;

    void TrackBar1Change();
    void SpinEdit2Change();
    void SpinEdit1Change();
    void btnDefaultClick();
    void BitBtn1Click();

protected:
    void build() override;
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    void FormShow();
    void SpinEditChange();
    void refresh(data::Setting setting);

    // Each ties a control to its setting both ways: a user's change writes through to the
    // settings in force, and refresh() shows the value in force.
    void bindNumberBox(data::Setting s, SpinEdit* box, void (SettingsDialog::*changed)());
    void bindCheckBox(data::Setting s, QCheckBox* box);
    void bindChoice(data::Setting s, std::initializer_list<QRadioButton*> items);
    void bindNameBox(data::Setting s, QLineEdit* box);
    std::array<std::function<void()>, data::kSettingCount> shows_;

    data::SettingsInForce& inForce_;
    Save save_;
    bool inTrackBarChange_ = false;
};

}  // namespace kerbona::ui
