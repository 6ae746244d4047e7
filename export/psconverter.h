#pragma once

#include <QString>

#include <cstddef>

namespace marula {

// Where PostScript goes, a piece at a time, as the converter writes it.
class PostScriptSink
{
public:
    virtual ~PostScriptSink() = default;
    // Takes the next `length` bytes; false once the output has failed, which
    // stops the conversion early.
    virtual bool write(const char *data, std::size_t length) = 0;
    // True once write has returned false.
    virtual bool failed() const = 0;
};

// The PDF-to-PostScript step of the EPS export, on poppler. Kept apart from
// the rest of the export: poppler's classes share names with ours (Page), so
// this file includes nothing of the model.
//
// Two converters may be built (cmake/dependencies.cmake chooses): the
// private one drives poppler's PostScript output device itself, through
// headers poppler does not promise to keep, and is used with the poppler
// releases it was checked against; the public one goes through poppler-qt6's
// PSConverter and is used otherwise. Where both are built, the private one
// converts and the public one is there for the tests to compare.
namespace PostScript {

// Who writes the PostScript. Direct: our own writers for paths, colours and
// matrices, and no search of the page for transparency, wherever the page's
// resources show that it has none (otherwise as Poppler); Poppler: poppler's
// own writers throughout, with its search. Both give the same bytes and need
// the private converter. Public: poppler-qt6's converter, which draws the
// same but may word it differently.
enum class Writers { Direct, Poppler, Public };

// Whether this build has the converter that `writers` needs.
bool isBuilt(Writers writers);

// Converts the one page of the PDF file at `pdfPath` into EPS on a page of
// `width` x `height` points and hands it to `sink` while it is made, so that
// it is never held in memory. False with the reason in `reason` when the PDF
// cannot be read or the conversion fails; a failure of the sink stops the
// conversion and returns false with an empty reason (the sink knows why).
// `used`, when given, receives who wrote it: without the private converter,
// Direct and Poppler fall back to Public; asking for a converter that is not
// built fails with the reason.
bool convertToEps(const QString &pdfPath, int width, int height, PostScriptSink *sink, QString *reason,
                  Writers writers = Writers::Direct, Writers *used = nullptr);

} // namespace PostScript

} // namespace marula
