// The seven windows of the program, each reached through one reference filled at start-up.
#pragma once

namespace kerbona::ui {

class MainWindow;
class SettingsDialog;
class NameEntryDialog;
class AboutDialog;
class GameOverDialog;
class ClearListDialog;
class ScreenWarning;

inline MainWindow* Form1 = nullptr;
inline SettingsDialog* Options = nullptr;
inline NameEntryDialog* ListInput = nullptr;
inline AboutDialog* AboutWindow = nullptr;
inline GameOverDialog* GameOverForm = nullptr;
inline ClearListDialog* DelHiscoForm = nullptr;
inline ScreenWarning* ScreenErr = nullptr;

}  // namespace kerbona::ui
