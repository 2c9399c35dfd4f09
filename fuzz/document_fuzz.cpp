// Any bytes as a ".vlk" file, opened over a document that holds every section.
//
// A rejected file must leave the open document bit for bit as it was. An accepted one must
// replace the product record and the sections its flags name, keep every other section, and
// survive a save: the bytes written from what was read read back to the same records, and writing
// those again gives the same bytes. A file already in the form the program writes (shortest
// length prefixes, no extra flag bits) is saved back exactly as it was, whatever its texts' bytes. The pages
// of the opened sections are drawn as the program shows them next: whatever the floats, no coordinate may
// overflow.
#include "fuzz/FuzzSupport.h"
#include "pages/PageTable.h"
#include "pages/ViewLayout.h"
#include "platform/RecordingSurface.h"
#include "record/CVelkDoc.h"

#include <memory>
#include <vector>

using namespace fuzzsupport;

namespace {
struct OpenDocument {
    ProductRecord product;
    std::unique_ptr<TestRecord> record = std::make_unique<TestRecord>();
    CVelkDoc doc;
    OpenDocument() { doc.setRecords(record.get(), &product); }
};

const OpenDocument &original()
{
    static const OpenDocument *doc = [] {
        auto *d = new OpenDocument;
        fillOpenDocument(d->product, *d->record);
        return d;
    }();
    return *doc;
}

// Whether the file is in the one form the program writes: every text with the shortest length
// prefix for its length and no flag bits beyond the three sections. Such a file, from whatever
// program, must come back from a save byte for byte.
bool writtenForm(const QByteArray &bytes)
{
    qsizetype pos = 0;
    auto byte = [&](qsizetype at) { return std::uint8_t(bytes[at]); };
    auto word = [&](qsizetype at) { return std::uint32_t(byte(at)) | std::uint32_t(byte(at + 1)) << 8; };
    auto text = [&] {
        if (pos >= bytes.size())
            return false;
        if (byte(pos) < 0xFF) {
            pos += 1 + byte(pos);
            return true;
        }
        if (pos + 3 > bytes.size())
            return false;
        const std::uint32_t shortLength = word(pos + 1);
        if (shortLength != 0xFFFF) {
            pos += 3 + shortLength;
            return shortLength >= 0xFF && shortLength < 0xFFFE;
        }
        if (pos + 7 > bytes.size())
            return false;
        const std::uint32_t length = word(pos + 3) | word(pos + 5) << 16;
        pos += 7 + qsizetype(length);
        return length >= 0xFFFE;
    };
    if (!text())
        return false;
    pos += 4; // the number
    for (int i = 0; i < 5; ++i)
        if (!text())
            return false;
    pos += 4; // the print flag
    return pos < bytes.size() && byte(pos) < 8;
}

// Where two byte strings part, for the failure message.
QString firstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return QStringLiteral("first difference at byte %1 (lengths %2 and %3)")
        .arg(i)
        .arg(a.size())
        .arg(b.size());
}
// A caption a page sets, as the view's labels and group boxes take it.
struct DiscardedCaption : Caption {
    void setText(const QString &) override {}
};

// Every written page whose sections the record holds, as the view would draw it, with both
// settings of the display options, on recording areas of the view's sizes and with the captions
// of its labels and group boxes.
void drawPages(const TestRecord &record)
{
    for (int option : {0, 1}) {
        // One cursor for all pages, as in the view: the input page sets it from the record, and
        // the start pages draw it where it was left.
        int cursorIndex = 0;
        for (const PageRow &row : PageTable()) {
            if (!row.draw || (record.sectionFlags & row.sections) != row.sections)
                continue;
            std::vector<std::unique_ptr<RecordingArea>> owned;
            DiscardedCaption caption;
            PageAreas areas;
            for (int id : row.controls) {
                if (IsCaptionedControl(id))
                    areas.addCaption(id, caption);
                const QSize size = AreaClientSize(id);
                if (!size.isValid())
                    continue;
                owned.push_back(std::make_unique<RecordingArea>(size.width(), size.height()));
                areas.add(id, *owned.back());
            }
            row.draw(areas, PageContext{record, option, option, cursorIndex});
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const OpenDocument &before = original();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    OpenDocument open;
    open.product = before.product;
    *open.record = *before.record;
    const DocumentFile::ReadError error = open.doc.SerializeLoad(bytes);
    if (error != DocumentFile::ReadError::None) {
        check(!DocumentFile::describe(error).isEmpty(), "a rejection without a reason");
        check(sameProduct(open.product, before.product), "a rejected file changed the product record");
        check(sameBits(*open.record, *before.record), "a rejected file changed the test record");
        return 0;
    }

    // Accepted: the flags say what was read, and nothing else moved.
    const TestRecord &r = *open.record;
    check((r.sectionFlags & ~(SectionInput | SectionStart | SectionOutput)) == 0,
          "flags beyond the three stored sections after opening");
    check(sameBits(r, *before.record, Section::InputStart), "opening changed the input-start section");
    const std::pair<std::uint8_t, Section> sections[] = {
        {SectionInput, Section::Input}, {SectionOutput, Section::Output}, {SectionStart, Section::Start}};
    for (const auto &[bit, section] : sections) {
        if (!(r.sectionFlags & bit))
            check(sameBits(r, *before.record, section), "opening changed a section the file does not hold");
    }

    drawPages(r);

    const QByteArray saved = open.doc.SerializeStore();
    if (writtenForm(bytes))
        check(saved == bytes, "a document in the written form did not come back byte for byte",
              firstDifference(bytes, saved));
    OpenDocument reopened;
    reopened.product = before.product;
    *reopened.record = *before.record;
    check(reopened.doc.SerializeLoad(saved) == DocumentFile::ReadError::None,
          "a saved document cannot be opened again");
    check(sameProduct(reopened.product, open.product), "the product record changed through a save");
    check(sameBits(*reopened.record, *open.record), "the test record changed through a save");
    const QByteArray savedAgain = reopened.doc.SerializeStore();
    check(savedAgain == saved, "saving the reopened document gave other bytes",
          firstDifference(saved, savedAgain));
    return 0;
}
