// Deciding which of the catalog's candidates are pairs, and why the others
// are not. A pair is found only where the key surely ends up holding the
// generator's value; every doubt refuses it, with its reason.

#include "scan/Discovery.h"

#include <algorithm>
#include <span>
#include <tuple>
#include <utility>

#include "db/TriggerCode.h"
#include "scan/KeyFlow.h"

namespace brenka {

namespace {

// RDB$TRIGGER_TYPE: database and DDL triggers carry these bits; a table's
// trigger packs, in the value plus one, the after flag in bit 0 and up to
// three actions (1 insert, 2 update, 3 delete) in two bits each from bit 1.
constexpr std::int64_t kNonTableTrigger = 0x2000 | 0x4000;
constexpr std::int64_t kInsertAction = 1;

constexpr const char* kIdentitySource = "identity";

// The reasons read from a generator's calls alone, from the first that
// applies.
enum class Verdict {
    Assigned,
    Wrapped,
    OtherColumn,
    ReadOnly,
};

const char* ReasonText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Wrapped:
        return "arithmetic or cast around the generator";
    case Verdict::OtherColumn:
        return "generator assigned to another column";
    case Verdict::ReadOnly:
        return "generator read but not assigned";
    case Verdict::Assigned:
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

Verdict VerdictOf(const GeneratorUse& use, const std::string& key)
{
    switch (use.kind) {
    case GeneratorUse::Kind::Assigned:
        return use.field == key || std::find(use.fields.begin(), use.fields.end(), key) != use.fields.end()
                   ? Verdict::Assigned
                   : Verdict::OtherColumn;
    case GeneratorUse::Kind::Wrapped:
        return use.field == key ? Verdict::Wrapped : Verdict::OtherColumn;
    case GeneratorUse::Kind::Read:
        break;
    }
    return Verdict::ReadOnly;
}

// The generators the code names, each once, in the order it first names
// them; then any other the catalog says it names.
std::vector<std::string> GeneratorsNamed(std::span<const GeneratorUse> uses, const std::vector<std::string>& catalog)
{
    std::vector<std::string> names;
    for (const GeneratorUse& use : uses)
        if (std::find(names.begin(), names.end(), use.generator) == names.end())
            names.push_back(use.generator);
    for (const std::string& name : catalog)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

TriggerCode ReadCode(const TriggerCandidate& trigger)
{
    if (!trigger.code)
        return {};
    return ReadTriggerCode(
        std::span(reinterpret_cast<const std::uint8_t*>(trigger.code->data()), trigger.code->size()));
}

class Decision {
public:
    explicit Decision(const DiscoveryCatalog& catalog) : catalog_(catalog)
    {
        for (const TriggerCandidate& trigger : catalog_.triggers)
            codes_.emplace(trigger.name, ReadCode(trigger));
        FindNumbering();
    }

    Discovery Decide()
    {
        for (const IdentityColumn& identity : catalog_.identities)
            DecideIdentity(identity);
        for (const TriggerCandidate& trigger : catalog_.triggers)
            if (trigger.namesGenerator)
                DecideTrigger(trigger);
        return Result();
    }

private:
    // Each generator that a trigger assigns to a column other than its
    // table's one-column primary key, with the first such column by name.
    void FindNumbering()
    {
        for (const TriggerCandidate& trigger : catalog_.triggers) {
            for (const GeneratorUse& use : codes_.at(trigger.name).uses) {
                for (const std::string& field : use.fields) {
                    if (trigger.keyColumns == 1 && field == trigger.key)
                        continue;
                    const std::string column = trigger.table + "." + field;
                    auto [numbered, added] = numbers_.emplace(use.generator, column);
                    if (!added && column < numbered->second)
                        numbered->second = column;
                }
            }
        }
    }

    std::string Held(const std::string& generator) const
    {
        const auto numbered = numbers_.find(generator);
        return numbered == numbers_.end() ? std::string() : "generator also numbers " + numbered->second;
    }

    // The active before-insert triggers of the table, in the order the
    // server fires them: by position, then by name.
    std::vector<const TriggerCandidate*> InsertTriggers(const std::string& table) const
    {
        std::vector<const TriggerCandidate*> triggers;
        for (const TriggerCandidate& trigger : catalog_.triggers)
            if (trigger.table == table && !trigger.inactive && RunsBeforeInsert(trigger.type))
                triggers.push_back(&trigger);
        std::sort(triggers.begin(), triggers.end(), [](const TriggerCandidate* a, const TriggerCandidate* b) {
            return std::tie(a->sequence, a->name) < std::tie(b->sequence, b->name);
        });
        return triggers;
    }

    // Whether the trigger may give the key a value.
    bool MayAssign(const TriggerCandidate& trigger, const std::string& key) const
    {
        const TriggerCode& code = codes_.at(trigger.name);
        return !code.understood || !FollowKey(code, key).KeepsKey();
    }

    void DecideIdentity(const IdentityColumn& identity)
    {
        if (!identity.indexed)
            return Skip(identity.table, identity.generator, "identity column without an index", kIdentitySource);
        // A before-insert trigger that sets the key replaces the identity's
        // value.
        for (const TriggerCandidate* trigger : InsertTriggers(identity.table))
            if (MayAssign(*trigger, identity.field))
                return Skip(identity.table, identity.generator, "trigger " + trigger->name + " may assign the key",
                            kIdentitySource);
        AddPair(identity.table, identity.field, identity.generator, kIdentitySource);
    }

    // Why the key is not surely the generator's, as the flow over the
    // trigger's code tells.
    std::string FlowReason(const std::string& generator, const TriggerCode& code, const KeyFlow& flow) const
    {
        if (flow.tooComplex)
            return "code too complex to follow";
        bool held = false;
        bool positive = true;
        bool others = false;
        for (const std::size_t use : flow.heldUses) {
            if (code.uses[use].generator != generator) {
                others = true;
                continue;
            }
            held = true;
            positive = positive && PositiveStep(code.uses[use], catalog_.increments);
        }
        if (!held)
            return flow.KeepsKey() ? "not assigned to the key on insert" : "key assigned again afterwards";
        if (!positive)
            return "step not a positive constant";
        if (others)
            return "key fed by several generators";
        if (flow.otherValue)
            return "key may hold another value";
        if (flow.givenMaybeNull)
            return "assigned only under a condition";
        return "";
    }

    void DecideTrigger(const TriggerCandidate& trigger)
    {
        const TriggerCode& code = codes_.at(trigger.name);
        const std::vector<std::string> generators = GeneratorsNamed(code.uses, trigger.generators);
        const auto skipAll = [&](const std::string& reason) {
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

        const KeyFlow flow = FollowKey(code, trigger.key);
        for (const std::string& generator : generators) {
            // The generator's best use, from its calls alone.
            Verdict best = Verdict::ReadOnly;
            for (const GeneratorUse& use : code.uses)
                if (use.generator == generator)
                    best = std::min(best, VerdictOf(use, trigger.key));
            const bool reached = std::any_of(flow.heldUses.begin(), flow.heldUses.end(),
                                             [&](std::size_t use) { return code.uses[use].generator == generator; });
            if (best != Verdict::Assigned && !reached) {
                Skip(trigger.table, generator, ReasonText(best), trigger.name);
                continue;
            }
            if (std::string reason = FlowReason(generator, code, flow); !reason.empty()) {
                Skip(trigger.table, generator, reason, trigger.name);
                continue;
            }
            if (std::string reason = OtherTriggers(trigger, flow); !reason.empty()) {
                Skip(trigger.table, generator, reason, trigger.name);
                continue;
            }
            AddPair(trigger.table, trigger.key, generator, trigger.name);
        }
    }

    // Why the table's other before-insert triggers leave the key in doubt:
    // one that fires later and may set it again, or, when this one keeps a
    // key given, one that fires earlier and may give it.
    std::string OtherTriggers(const TriggerCandidate& trigger, const KeyFlow& flow) const
    {
        const std::vector<const TriggerCandidate*> triggers = InsertTriggers(trigger.table);
        bool later = false;
        for (const TriggerCandidate* other : triggers) {
            if (other == &trigger) {
                later = true;
                continue;
            }
            if (!MayAssign(*other, trigger.key))
                continue;
            if (later)
                return "later trigger " + other->name + " may assign the key";
            if (flow.keepsGiven)
                return "earlier trigger " + other->name + " may assign the key";
        }
        return "";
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
            discovery.pairs.push_back(
                {std::get<0>(names), std::get<1>(names), std::get<2>(names), source, Held(std::get<2>(names))});
        }
        std::stable_sort(skipped_.begin(), skipped_.end(), [](const SkippedTable& a, const SkippedTable& b) {
            return std::tie(a.tableName, a.source, a.generatorName) < std::tie(b.tableName, b.source, b.generatorName);
        });
        discovery.skipped = std::move(skipped_);
        return discovery;
    }

    const DiscoveryCatalog& catalog_;
    std::map<std::string, TriggerCode> codes_;
    // Generators that number a column other than a key: the column.
    std::map<std::string, std::string> numbers_;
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
