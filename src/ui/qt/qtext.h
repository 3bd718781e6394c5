// The edge between the system's code page 1252 texts and Qt's strings, and the naming of
// controls by their dialog ids.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "basics/textconv.h"

namespace kvqt {

inline QString toQ(const std::string& cp1252) {
    const std::string utf8 = cp1252ToUtf8(cp1252);
    // By its length: a NUL in a transfer line must not cut the line short.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string fromQ(const QString& text) { return utf8ToCp1252(text.toUtf8().toStdString()); }

// Line ends inside system texts are CR LF; Qt's text widgets want plain line feeds.
inline QString toQLines(const std::string& cp1252) {
    QString text = toQ(cp1252);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Every control carries its dialog id as object name ("id1005"), so that it can be found.
inline QString idName(int id) { return QStringLiteral("id%1").arg(id); }

template <typename W>
W* named(W* widget, int id) {
    widget->setObjectName(idName(id));
    return widget;
}

// Ids shared by several dialogs.
constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr int kIdHelp = 9;

}  // namespace kvqt
