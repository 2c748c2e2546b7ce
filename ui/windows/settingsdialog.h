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
#include "ui/widgets/spinedit.h"

#include "ui/windows/fixeddialog.h"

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

    // The controls.
    QPushButton* okButton = nullptr;
    QGroupBox* difficultyGroup = nullptr;
    SpinEdit* removalCountBox = nullptr;
    QLabel* removalCountLabel = nullptr;
    SpinEdit* removalIntervalBox = nullptr;
    QLabel* removalIntervalLabel = nullptr;
    QSlider* difficultySlider = nullptr;
    QLabel* easyLabel = nullptr;
    QLabel* hardLabel = nullptr;
    QCheckBox* hintsCheck = nullptr;
    QGroupBox* nameGroup = nullptr;
    QLineEdit* defaultNameEdit = nullptr;
    QGroupBox* firstMoveGroup = nullptr;
    QRadioButton* playerFirstRadio = nullptr;
    QRadioButton* computerFirstRadio = nullptr;
    QGroupBox* soundAndPictureGroup = nullptr;
    QCheckBox* soundCheck = nullptr;
    QCheckBox* backgroundCheck = nullptr;
    QLabel* speakerPicture = nullptr;
    QWidget* gearFrame = nullptr;
    QLabel* gearPicture = nullptr;
    QPushButton* defaultsButton = nullptr;

    void onDifficultySliderMoved();
    void onRemovalCountChanged();
    void onRemovalIntervalChanged();
    void onDefaultsClicked();
    void onOkClicked();

protected:
    void build() override;
    void showEvent(QShowEvent* event) override;

private:
    void placeSliderByBoxes();
    void onNumberBoxChanged();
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
    bool inSliderMove_ = false;
};

}  // namespace kerbona::ui
