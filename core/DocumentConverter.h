#pragma once

#include <cstddef>
#include <cstdint>

namespace vn
{
// Upgrades state documents and program records written by earlier versions (0 to 11) one
// version at a time to the current version 12. Stateless: build one on the stack per use.
//
// Input is never trusted: a version outside 0..12, a version above the requested one, or fewer
// bytes than the version needs is refused and the target is left untouched; bytes beyond the
// version's size are ignored. A version-12 result has non-finite values replaced by 0 and macro
// targets outside the host parameter list replaced by -1 (empty).
class DocumentConverterPolyraAndPolyraLite
{
public:
    static constexpr int currentVersion = 12;

    DocumentConverterPolyraAndPolyraLite() = default;
    virtual ~DocumentConverterPolyraAndPolyraLite() = default;

    // Converts the program record at source to targetVersion and writes exactly that version's
    // record size to target.
    bool convertProgram (const void* source, std::size_t sourceLength, void* target, int targetVersion);

    // Converts a document (4-byte document version + one program record) of any supported
    // version into the 11,184-byte version-12 document at target.
    bool convertDocument (const void* source, std::size_t sourceLength, void* target);

    // Program record size of a version, or 0 for a version that does not exist.
    static std::size_t programSize (int version) noexcept;
    // Document size of a version (program record + 4), or 0.
    static std::size_t documentSize (int version) noexcept;

protected:
    // Called by the step from version 10 with each freshly built version-11 record.
    virtual void version11RecordBuilt (std::uint8_t* record, std::size_t size);
};

class DocumentConverter : public DocumentConverterPolyraAndPolyraLite
{
};
} // namespace vn
