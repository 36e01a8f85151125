// Texts at the Qt boundary: the framework's byte strings become QStrings as
// UTF-8 when they are valid UTF-8, else as Windows-1252; what comes back from
// Qt is UTF-8. Paths cross through QFile's encoding of names.
#pragma once
#include <QString>

#include <string>
#include <string_view>

QString UiTextToQt(std::string_view bytes);
std::string UiTextFromQt(const QString& text);
bool UiIsValidUtf8(std::string_view bytes);
