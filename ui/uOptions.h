// The settings dialog "Beállítások": its controls mirror the settings in force.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "data/settingsinforce.h"
#include "ui/spinedit.h"

#include "ui/windowkit.h"

namespace kerbona::ui {

class TOptions : public FixedDialog {
    Q_OBJECT
public:
    explicit TOptions(data::SettingsInForce& inForce, QWidget* parent = nullptr);
    ~TOptions() override;

    // Loads "KERBONA.SET" into the settings in force, then starts the first game on every path.
    void FormCreate();

    // The controls, by the names the game's rules use.
    QPushButton* BitBtn1;
    QGroupBox* GroupBox1;
    SpinEdit* SpinEdit2;  // squares removed at a time, 1..5
    QLabel* Label2;
    SpinEdit* SpinEdit1;  // seconds between removals, 1..10
    QLabel* Label1;
    QSlider* TrackBar1;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* CheckBox2;  // hints
    QGroupBox* GroupBox4;
    QLineEdit* Edit1;  // default player name
    QGroupBox* RadioGroup1;
    QRadioButton* RadioPlayer;
    QRadioButton* RadioComputer;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBox3;  // sound
    QCheckBox* BgEnabled;  // background picture
    QLabel* Image1;
    QWidget* Bevel1;
    QLabel* Image2;
    QPushButton* btnDefault;

    void TrackBar1Change();
    void SpinEdit2Change();
    void SpinEdit1Change();
    void btnDefaultClick();
    void BgEnabledClick();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;  // FormShow

private:
    void FormShow();
    void SpinEditChange();
    void refresh(data::Setting setting);

    data::SettingsInForce& inForce_;
    bool inTrackBarChange_ = false;
};

}  // namespace kerbona::ui
