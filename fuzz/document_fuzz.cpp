// Any bytes as a ".vlk" file, opened over a document that holds every section.
//
// A rejected file must leave the open document bit for bit as it was. An accepted one must
// replace the product record and the sections its flags name, keep every other section, and
// survive a save: the bytes written from what was read read back to the same records, and writing
// those again gives the same bytes. An opened input section is also drawn as the input page, with
// and without the wide band, as the program shows it next: whatever the floats, no coordinate may
// overflow.
#include "fuzz/FuzzSupport.h"
#include "pages/InputPage.h"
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
void drawInputPage(const TestRecord &record)
{
    // The value boxes and the plots at about the sizes of the view's controls.
    std::vector<std::unique_ptr<RecordingArea>> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(std::make_unique<RecordingArea>(109, 26));
    RecordingArea waveText(310, 180), waveforms(436, 166), voltageSpectrum(376, 176),
        currentSpectrum(376, 176);
    const InputPageAreas areas{boxes[0].get(),   boxes[1].get(),  boxes[2].get(), boxes[3].get(),
                               boxes[4].get(),   boxes[5].get(),  &waveText,      &waveforms,
                               &voltageSpectrum, &currentSpectrum};
    for (int wideBand : {0, 1}) {
        int cursorIndex = -1;
        DrawInputPage(areas, record, wideBand, cursorIndex);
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
    check(open.product.printNames == 0 || open.product.printNames == 1, "printNames is not 0 or 1");
    check(sameBits(r, *before.record, Section::InputStart), "opening changed the input-start section");
    const std::pair<std::uint8_t, Section> sections[] = {
        {SectionInput, Section::Input}, {SectionOutput, Section::Output}, {SectionStart, Section::Start}};
    for (const auto &[bit, section] : sections) {
        if (!(r.sectionFlags & bit))
            check(sameBits(r, *before.record, section), "opening changed a section the file does not hold");
    }

    if (r.sectionFlags & SectionInput)
        drawInputPage(r);

    const QByteArray saved = open.doc.SerializeStore();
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
