// Following a trigger's statements path by path. Every doubt keeps both
// ways open: a condition the pass cannot decide sends the path down both
// branches, a loop or an error handler may have run any of its assignments,
// and a select that may find no row may leave its targets as they were.

#include "scan/KeyFlow.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace brenka {

namespace {

using Op = CodeValue::Op;
using StatementOp = CodeStatement::Op;

// More paths than this are not followed: the verdict is then "not sure".
constexpr std::size_t kMaxPaths = 256;

// A three-valued fact about the key the insert gave. Unknown means no condition on this path has
// decided it yet.
enum class Known { Unknown, Yes, No };

// What a value is on one path.
struct Held {
    // Given is the key's value as the insert supplied it. Generator is a generator's value, told
    // apart by `use`. Other is any value the pass cannot follow.
    enum class Kind { Given, Null, Generator, Other };
    Kind kind = Kind::Other;
    // Taken from the Generator operation's index. Defaulted equality compares it as well, so paths
    // that hold different generator uses stay apart.
    std::size_t use = 0; // Generator

    bool operator==(const Held&) const = default;
};

// One way through the trigger: what the key column holds now, what each assigned variable holds,
// and the facts learned about the given key. A variable missing from the map reads as Other.
struct Path {
    // Before any assignment the key column still holds what the insert gave.
    Held key{Held::Kind::Given};
    std::map<std::size_t, Held> variables;
    // What this path found of the key the insert gave.
    Known givenNull = Known::Unknown;
    Known givenZero = Known::Unknown;

    bool operator==(const Path&) const = default;
};

using Paths = std::vector<Path>;

// The ways a condition goes: true, false, or unknown (NULL), which IF takes
// as false.
struct Split {
    Paths yes;
    Paths no;
    Paths unknown;
};

// Keeps paths unique by full equality, so branches that reach the same state merge into one. The
// linear search per path stays bounded because Bounded caps the set at kMaxPaths.
void Append(Paths& into, const Paths& more)
{
    for (const Path& path : more)
        if (std::find(into.begin(), into.end(), path) == into.end())
            into.push_back(path);
}

class Flow {
public:
    Flow(const TriggerCode& code, const std::string& key) : code_(code), key_(key) {}

    // Classifies every path that reaches the end. Paths cut off by Abort or Leave never arrive
    // here. For example, assigning a generator under IF the key IS NULL leaves two end paths: one
    // holding Generator, and one holding Given with givenNull No. That sets keepsGiven and records
    // the one use.
    KeyFlow Follow()
    {
        KeyFlow flow;
        const Paths end = Run(code_.body, {Path{}});
        flow.tooComplex = tooComplex_;
        for (const Path& path : end) {
            switch (path.key.kind) {
            case Held::Kind::Given:
                // Any path on which the given key may still be NULL counts as maybe-NULL, even
                // when it is never tested.
                if (path.givenNull != Known::No)
                    flow.givenMaybeNull = true;
                else
                    flow.keepsGiven = true;
                break;
            case Held::Kind::Generator:
                if (std::find(flow.heldUses.begin(), flow.heldUses.end(), path.key.use) == flow.heldUses.end())
                    flow.heldUses.push_back(path.key.use);
                break;
            case Held::Kind::Null:
            case Held::Kind::Other:
                flow.otherValue = true;
                break;
            }
        }
        return flow;
    }

private:
    // A given key known to be NULL, or known not to be.
    static std::optional<Path> WithGivenNull(Path path, bool null)
    {
        // Returns nothing when the path already knows the opposite, which prunes a branch that
        // cannot happen. A NULL key cannot also be zero, so givenZero becomes No.
        const Known wanted = null ? Known::Yes : Known::No;
        if (path.givenNull != Known::Unknown && path.givenNull != wanted)
            return std::nullopt;
        path.givenNull = wanted;
        if (null)
            path.givenZero = Known::No;
        return path;
    }

    static void Add(Paths& into, const std::optional<Path>& path)
    {
        if (path)
            Append(into, {*path});
    }

    // Yields pairs rather than one value because COALESCE and IIF may split a path. A field other
    // than the key, or a variable never assigned, evaluates to Other.
    std::vector<std::pair<Path, Held>> Eval(const CodeValue& value, const Path& path)
    {
        switch (value.op) {
        case Op::Null:
            return {{path, {Held::Kind::Null}}};
        case Op::Generator:
            return {{path, {Held::Kind::Generator, value.index}}};
        case Op::NewField:
            return {{path, value.name == key_ ? path.key : Held{}}};
        case Op::Variable: {
            const auto held = path.variables.find(value.index);
            return {{path, held != path.variables.end() ? held->second : Held{}}};
        }
        case Op::Coalesce:
            return Coalesce(value.operands, 0, path);
        case Op::ValueIf: {
            // An IIF that lacks exactly three operands yields Other on the unchanged path.
            if (value.operands.size() != 3)
                return {{path, {}}};
            const Split split = Test(value.operands[0], path);
            std::vector<std::pair<Path, Held>> results;
            for (const Path& yes : split.yes)
                for (auto& result : Eval(value.operands[1], yes))
                    results.push_back(std::move(result));
            // Unknown conditions take the else operand, as IF does.
            for (const Paths* no : {&split.no, &split.unknown})
                for (const Path& one : *no)
                    for (auto& result : Eval(value.operands[2], one))
                        results.push_back(std::move(result));
            return results;
        }
        case Op::WholeCast: {
            // The compiler's cast around COALESCE and IIF keeps their value;
            // any other cast around a generator's value is refused.
            const CodeValue& inner = value.operands.front();
            std::vector<std::pair<Path, Held>> results = Eval(inner, path);
            if (inner.op == Op::Generator)
                for (auto& result : results)
                    result.second = {};
            return results;
        }
        default:
            return {{path, {}}};
        }
    }

    // COALESCE(operands[first], ...) on the path.
    std::vector<std::pair<Path, Held>> Coalesce(const std::vector<CodeValue>& operands, std::size_t first,
                                                const Path& path)
    {
        // When every operand was NULL, COALESCE itself is NULL.
        if (first == operands.size())
            return {{path, {Held::Kind::Null}}};
        std::vector<std::pair<Path, Held>> results;
        for (auto& [one, held] : Eval(operands[first], path)) {
            const auto next = [&](const Path& nullPath) {
                for (auto& result : Coalesce(operands, first + 1, nullPath))
                    results.push_back(std::move(result));
            };
            // A NULL operand passes on to the next. A given key splits the path: its NULL case
            // continues, and its non-NULL case becomes the result. Generator and Other end the
            // search here. For example, COALESCE(key, generator) gives (givenNull Yes, Generator)
            // and (givenNull No, Given).
            switch (held.kind) {
            case Held::Kind::Null:
                next(one);
                break;
            case Held::Kind::Given:
                if (const std::optional<Path> null = WithGivenNull(one, true))
                    next(*null);
                if (const std::optional<Path> given = WithGivenNull(one, false))
                    results.emplace_back(*given, held);
                break;
            default:
                results.emplace_back(one, held);
                break;
            }
        }
        return results;
    }

    static bool IsZero(const CodeValue& value) { return value.op == Op::Number && value.number == 0; }

    // Splits one path into the ways the condition may go. INSERTING is always true and UPDATING or
    // DELETING always false, since the paths follow an insert.
    Split Test(const CodeValue& condition, const Path& path)
    {
        Split split;
        switch (condition.op) {
        case Op::Inserting:
            split.yes = {path};
            return split;
        case Op::Updating:
        case Op::Deleting:
            split.no = {path};
            return split;
        case Op::IsNull:
            for (auto& [one, held] : Eval(condition.operands.front(), path)) {
                switch (held.kind) {
                case Held::Kind::Null:
                    Add(split.yes, one);
                    break;
                // A generator's value is taken as never NULL.
                case Held::Kind::Generator:
                    Add(split.no, one);
                    break;
                case Held::Kind::Given:
                    Add(split.yes, WithGivenNull(one, true));
                    Add(split.no, WithGivenNull(one, false));
                    break;
                // Nothing is known of Other, so the same path goes both ways.
                case Held::Kind::Other:
                    Add(split.yes, one);
                    Add(split.no, one);
                    break;
                }
            }
            return split;
        case Op::Equal: {
            const CodeValue& left = condition.operands[0];
            const CodeValue& right = condition.operands[1];
            // Only a comparison with a literal zero is understood. Any other equality breaks out
            // to the either-way default below. A given key that is NULL makes the comparison
            // unknown. When the key is known non-NULL, the path splits on zero unless earlier
            // tests already decided it.
            if (IsZero(left) || IsZero(right)) {
                for (auto& [one, held] : Eval(IsZero(left) ? right : left, path)) {
                    // A value that is not the given key may compare any way, including unknown.
                    if (held.kind != Held::Kind::Given) {
                        Add(split.yes, one);
                        Add(split.no, one);
                        Add(split.unknown, one);
                        continue;
                    }
                    Add(split.unknown, WithGivenNull(one, true));
                    if (std::optional<Path> given = WithGivenNull(one, false)) {
                        if (given->givenZero != Known::No) {
                            Path zero = *given;
                            zero.givenZero = Known::Yes;
                            Add(split.yes, zero);
                        }
                        if (given->givenZero != Known::Yes) {
                            Path other = *given;
                            other.givenZero = Known::No;
                            Add(split.no, other);
                        }
                    }
                }
                return split;
            }
            break;
        }
        // NOT swaps true and false; unknown stays unknown, as in SQL.
        case Op::Not: {
            Split inner = Test(condition.operands.front(), path);
            split.yes = std::move(inner.no);
            split.no = std::move(inner.yes);
            split.unknown = std::move(inner.unknown);
            return split;
        }
        // A false first operand decides false. After an unknown first operand, a true second gives
        // unknown and a false second gives false.
        case Op::And: {
            const Split first = Test(condition.operands[0], path);
            Append(split.no, first.no);
            for (const Path& one : first.yes) {
                const Split second = Test(condition.operands[1], one);
                Append(split.yes, second.yes);
                Append(split.no, second.no);
                Append(split.unknown, second.unknown);
            }
            for (const Path& one : first.unknown) {
                const Split second = Test(condition.operands[1], one);
                Append(split.no, second.no);
                Append(split.unknown, second.yes);
                Append(split.unknown, second.unknown);
            }
            return split;
        }
        // A true first operand decides true. After an unknown first operand, a false second stays
        // unknown.
        case Op::Or: {
            const Split first = Test(condition.operands[0], path);
            Append(split.yes, first.yes);
            for (const Path& one : first.no) {
                const Split second = Test(condition.operands[1], one);
                Append(split.yes, second.yes);
                Append(split.no, second.no);
                Append(split.unknown, second.unknown);
            }
            for (const Path& one : first.unknown) {
                const Split second = Test(condition.operands[1], one);
                Append(split.yes, second.yes);
                Append(split.unknown, second.no);
                Append(split.unknown, second.unknown);
            }
            return split;
        }
        default:
            break;
        }
        // Any other condition may go either way.
        split.yes = {path};
        split.no = {path};
        return split;
    }

    // Every target the statement may assign: the key, and variables.
    void Targets(const CodeStatement& statement, bool& key, std::vector<std::size_t>& variables) const
    {
        if (statement.op == StatementOp::Assign) {
            if (statement.target.op == Op::NewField && statement.target.name == key_)
                key = true;
            else if (statement.target.op == Op::Variable)
                variables.push_back(statement.target.index);
        }
        for (const CodeStatement& inner : statement.body)
            Targets(inner, key, variables);
    }

    // The paths with everything the statement may assign holding a value of
    // no meaning.
    Paths Havoc(const CodeStatement& statement, Paths paths) const
    {
        bool key = false;
        std::vector<std::size_t> variables;
        Targets(statement, key, variables);
        Paths result;
        for (Path& path : paths) {
            if (key)
                path.key = {};
            for (const std::size_t variable : variables)
                path.variables[variable] = {};
            Append(result, {path});
        }
        return result;
    }

    // Past kMaxPaths, only one path is kept and tooComplex_ is set. Run then returns at once for
    // every later statement, and Follow reports the flag.
    Paths Bounded(Paths paths)
    {
        if (paths.size() > kMaxPaths) {
            tooComplex_ = true;
            paths.resize(1);
        }
        return paths;
    }

    // An empty path set means the statement cannot be reached, so it changes nothing.
    Paths Run(const CodeStatement& statement, Paths paths)
    {
        if (paths.empty() || tooComplex_)
            return paths;
        switch (statement.op) {
        case StatementOp::Nothing:
            return paths;
        case StatementOp::Assign: {
            Paths result;
            for (const Path& path : paths) {
                for (auto& [one, held] : Eval(statement.value, path)) {
                    if (statement.target.op == Op::NewField && statement.target.name == key_)
                        one.key = held;
                    else if (statement.target.op == Op::Variable)
                        one.variables[statement.target.index] = held;
                    Append(result, {one});
                }
            }
            return Bounded(std::move(result));
        }
        case StatementOp::Block:
            for (const CodeStatement& inner : statement.body)
                paths = Run(inner, std::move(paths));
            return paths;
        // body[0] runs on the true paths. body[1] runs on the false and unknown ones.
        case StatementOp::If: {
            Split split;
            for (const Path& path : paths) {
                const Split one = Test(statement.value, path);
                Append(split.yes, one.yes);
                Append(split.no, one.no);
                Append(split.no, one.unknown);
            }
            Paths result = Run(statement.body[0], std::move(split.yes));
            Append(result, Run(statement.body[1], std::move(split.no)));
            return Bounded(std::move(result));
        }
        case StatementOp::Once:
            return Run(statement.body[0], std::move(paths));
        // The body may be skipped, so the paths from before it are kept beside those from after
        // it.
        case StatementOp::AtMostOnce: {
            Paths result = Run(statement.body[0], paths);
            Append(result, paths);
            return Bounded(std::move(result));
        }
        // Covers zero or more rounds by havocking first. It then adds one pass over the havocked
        // paths, whose assignments can only produce values already followed.
        case StatementOp::Loop: {
            Paths result = Havoc(statement, std::move(paths));
            Append(result, Run(statement.body[0], result));
            return Bounded(std::move(result));
        }
        // body[0] may complete. Or it may fail at any point and hand over to body[1] with
        // body[0]'s targets havocked.
        case StatementOp::Handled: {
            Paths result = Run(statement.body[0], paths);
            Append(result, Run(statement.body[1], Havoc(statement.body[0], std::move(paths))));
            return Bounded(std::move(result));
        }
        // Re-entering a label that is still open is not followed and marks the flow too complex.
        case StatementOp::Label: {
            const auto open = labels_.emplace(statement.index, Paths{});
            if (!open.second) {
                tooComplex_ = true;
                return paths;
            }
            Paths result = Run(statement.body[0], std::move(paths));
            // The paths that left through Leave rejoin at the label's end.
            Append(result, labels_[statement.index]);
            labels_.erase(statement.index);
            return Bounded(std::move(result));
        }
        // A Leave ends its paths here and parks them on its label. A Leave with no open label
        // marks the flow too complex.
        case StatementOp::Leave: {
            const auto label = labels_.find(statement.index);
            if (label == labels_.end())
                tooComplex_ = true;
            else
                Append(label->second, paths);
            return {};
        }
        // An aborted insert keeps no key, so its paths end.
        case StatementOp::Abort:
            return {};
        }
        return paths;
    }

    const TriggerCode& code_;
    // Held by reference; FollowKey's caller keeps the string alive for the whole Follow.
    const std::string& key_;
    // The labels open, with the paths that left them so far.
    std::map<std::size_t, Paths> labels_;
    bool tooComplex_ = false;
};

} // namespace

// A fresh Flow per call, so open labels and the too-complex flag never carry over between
// triggers.
KeyFlow FollowKey(const TriggerCode& code, const std::string& key)
{
    return Flow(code, key).Follow();
}

} // namespace brenka
