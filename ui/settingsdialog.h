// The settings dialog "Beállítások": its controls mirror the settings in force.
#pragma once

#include <functional>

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

#include "ui/windowkit.h"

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
    SpinEdit* SpinEdit2 = nullptr;  // squares removed at a time, 1..5
    QLabel* Label2 = nullptr;
    SpinEdit* SpinEdit1 = nullptr;  // seconds between removals, 1..10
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
    void BgEnabledClick();
    void BitBtn1Click();

protected:
    void build() override;
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    void FormShow();
    void SpinEditChange();
    void refresh(data::Setting setting);

    data::SettingsInForce& inForce_;
    Save save_;
    bool inTrackBarChange_ = false;
};

}  // namespace kerbona::ui
