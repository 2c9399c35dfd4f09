#pragma once
#include "record/DocumentFile.h"
#include "record/ProductRecord.h"
#include "record/TestRecord.h"

#include <QByteArray>
#include <QString>
#include <functional>

// The document: it holds no data of its own (the view owns the records); it knows its file,
// its title and whether it has changed since it was last saved or opened, and it serializes the
// view's two records.
class CVelkDoc {
public:
    bool isModified() const { return modified; }
    void setModifiedFlag(bool value = true)
    {
        const bool changed = value != modified;
        modified = value;
        if (changed && modifiedChanged)
            modifiedChanged(value);
    }
    // Called when the modified flag changes (the window marks its title).
    std::function<void(bool modified)> modifiedChanged;
    // Full path of the file, empty for a document never saved.
    const QString &pathName() const { return path; }
    void setPathName(const QString &value);
    // The file name without folder, or empty when untitled.
    const QString &title() const { return docTitle; }
    void setTitle(const QString &value) { docTitle = value; }
    // The title shown in the window caption: the file name, or the untitled word.
    QString displayTitle() const;
    // The name the save question uses: the full path, else the title, else the untitled word.
    QString saveQuestionName() const;

    // The view's records, which every other operation below works on. Must be set first.
    void setRecords(TestRecord *test, ProductRecord *product);
    TestRecord &testRecord() { return *test; }
    const TestRecord &testRecord() const { return *test; }
    ProductRecord &productRecord() { return *product; }

    // A new document: clears path, title and modified flag and resets the test record; the product
    // record stays, so the next product starts from the previous one's record.
    bool OnNewDocument();
    // Storing: clears the input-start mark in the record itself, then returns the file's bytes.
    QByteArray SerializeStore();
    // Loading: replaces the records from the bytes, or leaves them untouched on failure.
    DocumentFile::ReadError SerializeLoad(const QByteArray &bytes);
    // Ctrl+A; it neither marks the document modified nor repaints.
    NumberStep OnNumberPlusOne();

    // The sections whose results came from the simulated mainframe, known in memory only (the file
    // has no room for it): a test sets or clears its section's bit, New and Open clear them all
    // (the document controller gives back those of a file this run saved).
    std::uint8_t simulatedSections() const { return simulated; }
    void setSectionSimulated(SectionFlags section, bool fromSimulator);
    void setSimulatedSections(std::uint8_t sections) { simulated = sections; }
    // Whether any result the document holds came from the simulated mainframe.
    bool holdsSimulatedResults() const { return (simulated & test->sectionFlags) != 0; }

private:
    bool modified = false;
    std::uint8_t simulated = 0;
    QString path;
    QString docTitle;
    TestRecord *test = nullptr;
    ProductRecord *product = nullptr;
};
