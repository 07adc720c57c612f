// Deciding which of the catalog's candidates are pairs, and why the others
// are not.

#include "scan/Discovery.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "db/TriggerCode.h"

namespace brenka {

namespace {

// RDB$TRIGGER_TYPE: database and DDL triggers carry these bits; a table's
// trigger packs, in the value plus one, the after flag in bit 0 and up to
// three actions (1 insert, 2 update, 3 delete) in two bits each from bit 1.
constexpr std::int64_t kNonTableTrigger = 0x2000 | 0x4000;
constexpr std::int64_t kInsertAction = 1;

constexpr const char* kIdentitySource = "identity";

// The reasons a candidate leads to no check, from the first that applies.
enum class Verdict {
    Pair,
    StepNotPositive,
    Wrapped,
    OtherColumn,
    ReadOnly,
};

const char* ReasonText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::StepNotPositive:
        return "step not a positive constant";
    case Verdict::Wrapped:
        return "arithmetic or cast around the generator";
    case Verdict::OtherColumn:
        return "generator assigned to another column";
    case Verdict::ReadOnly:
        return "generator read but not assigned";
    case Verdict::Pair:
        break;
    }
    return "";
}

bool PositiveStep(const GeneratorUse& use, const std::map<std::string, std::int64_t>& increments)
{
    switch (use.step) {
    case GeneratorUse::Step::Constant:
        return use.stepValue > 0;
    case GeneratorUse::Step::GeneratorIncrement: {
        const auto increment = increments.find(use.generator);
        return increment != increments.end() && increment->second > 0;
    }
    case GeneratorUse::Step::NotConstant:
        break;
    }
    return false;
}

Verdict VerdictOf(const GeneratorUse& use, const std::string& key,
                  const std::map<std::string, std::int64_t>& increments)
{
    switch (use.kind) {
    case GeneratorUse::Kind::Assigned:
        if (use.field != key)
            return Verdict::OtherColumn;
        return PositiveStep(use, increments) ? Verdict::Pair : Verdict::StepNotPositive;
    case GeneratorUse::Kind::Wrapped:
        return use.field == key ? Verdict::Wrapped : Verdict::OtherColumn;
    case GeneratorUse::Kind::Read:
        break;
    }
    return Verdict::ReadOnly;
}

// The generators the code names, each once, in the order it first names
// them.
std::vector<std::string> GeneratorsNamed(std::span<const GeneratorUse> uses)
{
    std::vector<std::string> names;
    for (const GeneratorUse& use : uses)
        if (std::find(names.begin(), names.end(), use.generator) == names.end())
            names.push_back(use.generator);
    return names;
}

class Decision {
public:
    explicit Decision(const DiscoveryCatalog& catalog) : catalog_(catalog) {}

    Discovery Decide()
    {
        for (const IdentityColumn& identity : catalog_.identities) {
            if (identity.indexed)
                AddPair(identity.table, identity.field, identity.generator, kIdentitySource);
            else
                Skip(identity.table, identity.generator, "identity column without an index", kIdentitySource);
        }
        for (const TriggerCandidate& trigger : catalog_.triggers)
            DecideTrigger(trigger);
        return Result();
    }

private:
    void DecideTrigger(const TriggerCandidate& trigger)
    {
        const TriggerCode code =
            trigger.code ? ReadTriggerCode(std::span(reinterpret_cast<const std::uint8_t*>(trigger.code->data()),
                                                     trigger.code->size()))
                         : TriggerCode{};
        const std::vector<std::string> generators = GeneratorsNamed(code.uses);
        const auto skipAll = [&](const char* reason) {
            if (generators.empty())
                Skip(trigger.table, "", reason, trigger.name);
            for (const std::string& generator : generators)
                Skip(trigger.table, generator, reason, trigger.name);
        };

        if (trigger.inactive)
            return skipAll("trigger inactive");
        if (!RunsBeforeInsert(trigger.type))
            return skipAll("not a before-insert trigger");
        if (trigger.keyColumns == 0)
            return skipAll("no primary key");
        if (trigger.keyColumns > 1)
            return skipAll("key of several columns");
        if (!code.understood)
            return skipAll("code not understood");

        for (const std::string& generator : generators) {
            // A generator's best use decides: a trigger that also reads the
            // generator it assigns still feeds the key from it.
            Verdict best = Verdict::ReadOnly;
            for (const GeneratorUse& use : code.uses)
                if (use.generator == generator)
                    best = std::min(best, VerdictOf(use, trigger.key, catalog_.increments));
            if (best == Verdict::Pair)
                AddPair(trigger.table, trigger.key, generator, trigger.name);
            else
                Skip(trigger.table, generator, ReasonText(best), trigger.name);
        }
    }

    void AddPair(const std::string& table, const std::string& field, const std::string& generator,
                 const std::string& source)
    {
        std::vector<std::string>& sources = pairs_[{table, field, generator}];
        if (std::find(sources.begin(), sources.end(), source) == sources.end())
            sources.push_back(source);
    }

    void Skip(const std::string& table, const std::string& generator, const std::string& reason,
              const std::string& source)
    {
        skipped_.push_back({table, generator, reason, source});
    }

    Discovery Result()
    {
        Discovery discovery;
        for (const auto& [names, sources] : pairs_) {
            std::string source;
            for (const std::string& one : sources)
                source += (source.empty() ? "" : ", ") + one;
            discovery.pairs.push_back({std::get<0>(names), std::get<1>(names), std::get<2>(names), source});
        }
        std::stable_sort(skipped_.begin(), skipped_.end(), [](const SkippedTable& a, const SkippedTable& b) {
            return std::tie(a.tableName, a.source, a.generatorName) < std::tie(b.tableName, b.source, b.generatorName);
        });
        discovery.skipped = std::move(skipped_);
        return discovery;
    }

    const DiscoveryCatalog& catalog_;
    // Sources in the order found: identity columns first, then triggers.
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> pairs_;
    std::vector<SkippedTable> skipped_;
};

} // namespace

bool RunsBeforeInsert(std::int64_t triggerType)
{
    if (triggerType <= 0 || (triggerType & kNonTableTrigger) != 0)
        return false;
    const std::int64_t packed = triggerType + 1;
    if ((packed & 1) != 0)
        return false; // an after-trigger
    for (int slot = 0; slot < 3; ++slot)
        if (((packed >> (1 + 2 * slot)) & 3) == kInsertAction)
            return true;
    return false;
}

Discovery Discover(const DiscoveryCatalog& catalog)
{
    return Decision(catalog).Decide();
}

} // namespace brenka
