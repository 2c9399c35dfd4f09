/*
 * Builds the paths for a unit's document and report from its type, day and number. Nothing is
 * created here, neither folders nor files.
 */
#include "station/UnitFiles.h"

#include <QDir>
#include <QFileInfo>

QString TypeFolderName(const QString &type)
{
    QString name = type;
    for (QChar &c : name) {
        if (c == '/' || c == '\\' || c.category() == QChar::Other_Control)
            c = '_';
    }
    return name;
}

bool UsableTypeFolder(const QString &type)
{
    const QString name = TypeFolderName(type);
    return !name.isEmpty() && !name.startsWith('.');
}

// Types that differ only in replaced characters, such as "A/B" and "A_B", share a folder and its
// numbering.
UnitFiles NextUnitFiles(const QString &folder, const QString &type, const QDate &day, int number)
{
    const QDir dir(QDir(folder).filePath(TypeFolderName(type) + '/' + day.toString(Qt::ISODate)));
    for (int n = 1;; ++n) {
        const QString base = n == 1 ? QString::number(number) : QStringLiteral("%1-%2").arg(number).arg(n);
        UnitFiles files{dir.filePath(base + QStringLiteral(".vlk")),
                        dir.filePath(base + QStringLiteral(".pdf"))};
        // Both must be free: if only 12.pdf exists, unit 12 gets 12-2.vlk and 12-2.pdf.
        if (!QFileInfo::exists(files.document) && !QFileInfo::exists(files.report))
            return files;
    }
}
