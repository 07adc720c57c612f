#include "db/DatabaseOrigin.h"

#include "db/ConnectionImpl.h"
#include "db/Errors.h"

#include <ibase.h>

#include <array>
#include <cstddef>

namespace brenka {

using namespace Firebird;

namespace {

// Reads the database information items one by one: each is its tag, a
// two-byte length and that many bytes.
class InfoReader {
public:
    InfoReader(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return pos_ >= size_ || data_[pos_] == isc_info_end; }

    // The next item's tag and its bytes.
    unsigned char Next(std::string& bytes)
    {
        if (pos_ + 3 > size_)
            throw ClientError("The server's account of the database is cut short");
        const unsigned char tag = data_[pos_];
        if (tag == isc_info_truncated)
            throw ClientError("The server's account of the database could not be read");
        const std::size_t length = data_[pos_ + 1] | static_cast<std::size_t>(data_[pos_ + 2]) << 8;
        pos_ += 3;
        if (pos_ + length > size_)
            throw ClientError("The server's account of the database is cut short");
        bytes.assign(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return tag;
    }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// isc_info_db_id: a count, then that many texts, each after its one-byte
// length: the file name, then the server's site name; the network layer may
// add names after them.
void ReadDbId(const std::string& bytes, DatabaseOrigin& origin)
{
    std::size_t pos = 1;
    std::string* const fields[] = {&origin.fileName, &origin.site};
    const std::size_t count = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
    for (std::size_t i = 0; i < count && i < std::size(fields); ++i) {
        if (pos >= bytes.size())
            throw ClientError("The server's account of the database is cut short");
        const std::size_t length = static_cast<unsigned char>(bytes[pos++]);
        if (pos + length > bytes.size())
            throw ClientError("The server's account of the database is cut short");
        fields[i]->assign(bytes, pos, length);
        pos += length;
    }
    if (origin.fileName.empty())
        throw ClientError("The server did not name the database file");
}

std::string Hex(const std::string& bytes)
{
    static const char* const kDigits = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        text += kDigits[code >> 4];
        text += kDigits[code & 0xF];
    }
    return text;
}

} // namespace

DatabaseOrigin ReadDatabaseOrigin(const Connection& connection)
{
    IAttachment* attachment = ConnectionAccess::Of(connection).Attached();
    // An item the server does not know (the file's identity, on an older
    // server) is answered with isc_info_error, and the others still.
    const unsigned char items[] = {isc_info_db_id, isc_info_creation_date, fb_info_db_file_id, isc_info_end};
    // A path of up to 255 bytes and a host name fit many times over.
    std::array<unsigned char, 2048> answer{};
    fb::Checked([&](fb::Status* s) {
        attachment->getInfo(s, sizeof items, items, static_cast<unsigned>(answer.size()), answer.data());
    });

    DatabaseOrigin origin;
    InfoReader reader(answer.data(), answer.size());
    std::string bytes;
    while (!reader.AtEnd()) {
        switch (reader.Next(bytes)) {
        case isc_info_db_id:
            ReadDbId(bytes, origin);
            break;
        case isc_info_creation_date:
            origin.created = Hex(bytes);
            break;
        case fb_info_db_file_id:
            origin.fileId = Hex(bytes);
            break;
        default:
            break;
        }
    }
    if (origin.fileName.empty())
        throw ClientError("The server did not name the database file");
    return origin;
}

} // namespace brenka
