// Fuzzes the reader of a trigger's compiled code and the pass that follows
// the key over it. Whatever the bytes, the reader returns (no crash, no read
// past the end, no endless nesting) and keeps its promises: code that was
// not understood says what stopped it and where, within the bytes (at their
// end when they end early), and gives no uses; in code that was understood a
// use whose value goes to no field names none, only a constant step has a
// value, and the pass over it returns with uses that exist; the same bytes
// read alike twice; and a strict prefix of understood code is never
// understood, since the code must end exactly where it says.

#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "db/TriggerCode.h"
#include "scan/KeyFlow.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> code(data, size);
    const brenka::TriggerCode read = brenka::ReadTriggerCode(code);
    if (!read.understood) {
        FUZZ_CHECK(!read.problem.empty());
        FUZZ_CHECK(read.problemOffset <= size);
        if (read.problem == "the code ends early")
            FUZZ_CHECK(read.problemOffset == size);
        FUZZ_CHECK(read.uses.empty());
        FUZZ_CHECK(read.body == brenka::CodeStatement{});
    } else {
        FUZZ_CHECK(read.problem.empty() && read.problemOffset == 0);
        for (const brenka::GeneratorUse& use : read.uses) {
            if (use.kind == brenka::GeneratorUse::Kind::Read)
                FUZZ_CHECK(use.field.empty());
            else
                FUZZ_CHECK(!use.fields.empty() && use.fields.back().size() <= 255);
            if (use.step != brenka::GeneratorUse::Step::Constant)
                FUZZ_CHECK(use.stepValue == 0);
        }
        for (const char* key : {"ID", ""}) {
            const brenka::KeyFlow flow = brenka::FollowKey(read, key);
            for (const std::size_t use : flow.heldUses)
                FUZZ_CHECK(use < read.uses.size());
        }
        if (size > 0)
            FUZZ_CHECK(!brenka::ReadTriggerCode(code.first(size - 1)).understood);
    }
    const brenka::TriggerCode again = brenka::ReadTriggerCode(code);
    FUZZ_CHECK(again.understood == read.understood && again.problem == read.problem &&
               again.problemOffset == read.problemOffset && again.uses == read.uses && again.body == read.body);
    return 0;
}
