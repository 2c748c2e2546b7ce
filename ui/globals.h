// The seven windows of the program, each reached through one reference filled at start-up.
#pragma once

namespace kerbona::ui {

class TForm1;
class TOptions;
class TListInput;
class TAboutWindow;
class TGameOverForm;
class TDelHiscoForm;
class TScreenErr;

inline TForm1* Form1 = nullptr;
inline TOptions* Options = nullptr;
inline TListInput* ListInput = nullptr;
inline TAboutWindow* AboutWindow = nullptr;
inline TGameOverForm* GameOverForm = nullptr;
inline TDelHiscoForm* DelHiscoForm = nullptr;
inline TScreenErr* ScreenErr = nullptr;

}  // namespace kerbona::ui
