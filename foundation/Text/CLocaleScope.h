// Numbers in files never follow the desktop's locale: while a CLocaleScope
// lives, printf- and scanf-style functions on this thread work as in the C
// locale, whatever LC_NUMERIC the user runs with.
#pragma once
#include <clocale>
#include <locale.h>

class CLocaleScope {
public:
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t CLocale()
    {
        static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        return locale != static_cast<locale_t>(nullptr) ? locale : LC_GLOBAL_LOCALE;
    }
    locale_t previous_;
};
