#pragma once
#include <QDate>
#include <QString>

// The product type as a folder name: "/", backslash and control characters become "_".
QString TypeFolderName(const QString &type);
// Whether that folder name stays inside the station's folder: not empty, and not ".", ".." or
// any other name with a leading dot (a hidden folder, or one that climbs out).
bool UsableTypeFolder(const QString &type);

// The files of one test of a unit: the document and its report beside it.
struct UnitFiles {
    QString document; // FOLDER/TYPE/YYYY-MM-DD/NUMBER.vlk, NUMBER-2.vlk, ...
    QString report;   // the same name with .pdf
};

// The first of NUMBER, NUMBER-2, NUMBER-3, ... in FOLDER/TYPE/DAY for which neither the document
// nor the report exists, so a unit tested again never overwrites its earlier files. The type must
// be usable (UsableTypeFolder).
UnitFiles NextUnitFiles(const QString &folder, const QString &type, const QDate &day, int number);
