// Values made once per run of the application and kept until it goes: fonts and icons may not
// outlive it.
#pragma once

#include <QCoreApplication>

namespace kerbona::ui {

// The one T of this run, emptied when the application goes (and made anew if another starts).
template <class T>
T& applicationCache() {
    static T value;
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        registered = true;
        qAddPostRoutine([] {
            applicationCache<T>() = T();
            registered = false;
        });
    }
    return value;
}

}  // namespace kerbona::ui
