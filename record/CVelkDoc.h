#pragma once
#include <QString>

// The document: it holds no data of its own (the view owns the records); it knows its file,
// its title and whether it has changed since it was last saved or opened.
class CVelkDoc {
public:
    bool isModified() const { return modified; }
    void setModifiedFlag(bool value = true) { modified = value; }
    // Full path of the file, empty for a document never saved.
    const QString &pathName() const { return path; }
    void setPathName(const QString &value);
    // The file name without folder, or empty when untitled.
    const QString &title() const { return docTitle; }
    void setTitle(const QString &value) { docTitle = value; }
    // The title shown in the window caption: the file name, or the untitled word.
    QString displayTitle() const;

private:
    bool modified = false;
    QString path;
    QString docTitle;
};
