#pragma once

#include <QString>

#include <string>

// The program's texts and paths are UTF-8 bytes; Qt 6 reads file names as UTF-8 too.
inline QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQString(const QString& text)
{
    return text.toUtf8().toStdString();
}
