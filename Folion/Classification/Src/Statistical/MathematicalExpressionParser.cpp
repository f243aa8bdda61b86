/*
 * Turns the text of a formula into postfix terms and evaluates them on a stack of doubles.
 * ParseExpression cuts the text with SplitExpression and feeds the tokens to CParser, which sends
 * numbers and variables straight to the output and holds functions, brackets and operators back
 * until their operands are out. Names are looked up in the registered lists of functions and
 * operators. Between parsing and EvaluateExpression each CVariable has to be bound to a feature
 * set, since its index starts at -1.
 */
#include "MathematicalExpressionParser.h"

#include <cmath>

namespace Folion {

namespace {

template<class Info>
const Info* findInfo(std::wstring_view name)
{
    for (const Info* info = Info::First(); info != nullptr; info = info->Next()) {
        if (name == info->Name) {
            return info;
        }
    }
    return nullptr;
}

const COperatorInfo& requireOperator(std::wstring_view name)
{
    const COperatorInfo* info = findInfo<COperatorInfo>(name);
    Require(info != nullptr, "\"{}\" is no operator", name);
    return *info;
}

template<class T>
std::unique_ptr<ITerm> create()
{
    return std::make_unique<T>();
}

template<class Calculation>
class CBinary final : public IOperator {
public:
    double Calculate(const double& left, const double& right) const override { return Calculation()(left, right); }
};

struct CLog final : IUnaryFunction {
    double Calculate(const double& x) const override { return std::log(x); }
};

// A NaN makes the comparison false, which gives the left operand: max(NaN, 1) is NaN, but max(1,
// NaN) is 1.
struct CMax final : IBinaryFunction {
    double Calculate(const double& left, const double& right) const override { return right > left ? right : left; }
};

// A NaN gives the right operand here, the reverse of CMax: min(NaN, 1) is 1, but min(1, NaN) is
// NaN.
struct CMin final : IBinaryFunction {
    double Calculate(const double& left, const double& right) const override { return left < right ? left : right; }
};

struct CSafeLog final : IBinaryFunction {
    double Calculate(const double& left, const double& right) const override
    {
        // The right operand replaces the logarithm when left is 0, negative or NaN: safeLog(0, -5)
        // is -5.
        return left > 0 ? std::log(left) : right;
    }
};

struct CPowCalculation {
    double operator()(double left, double right) const { return std::pow(left, right); }
};

// Registered in this order; each list runs from its last entry.
const CFunctionInfo functions[] = {
    {L"log", create<CLog>}, {L"max", create<CMax>}, {L"min", create<CMin>}, {L"safeLog", create<CSafeLog>}};
// A higher priority binds tighter. Only ^ is right-associative, so 2 ^ 3 ^ 2 is 2 ^ 9 = 512 and
// not 8 ^ 2 = 64.
const COperatorInfo operators[] = {{L"+", create<CBinary<std::plus<double>>>, 0, false},
    {L"-", create<CBinary<std::minus<double>>>, 0, false}, {L"*", create<CBinary<std::multiplies<double>>>, 1, false},
    {L"/", create<CBinary<std::divides<double>>>, 1, false}, {L"^", create<CBinary<CPowCalculation>>, 2, true}};

bool isSeparator(std::wstring_view text)
{
    return text == L"(" || text == L")" || text == L",";
}

bool isOperator(std::wstring_view name)
{
    return findInfo<COperatorInfo>(name) != nullptr;
}

// The shunting yard's stack of pending operators, brackets and functions.
class CParser {
public:
    explicit CParser(CTerms& output) : output(output) {}

    void Take(const CUnicodeString& token);
    void Finish();

private:
    CTerms& output;
    // Holds functions, opening brackets and operators only. A function called with brackets lies
    // directly below its opening bracket, which is how closeBracket finds it.
    CArray<CUnicodeString> pending;

    CUnicodeString pop();
    void popOperatorsToOutput();
    void closeBracket();
    void pushOperator(const CUnicodeString& token);
};

CUnicodeString CParser::pop()
{
    CUnicodeString top = pending.Last();
    pending.DeleteLast();
    return top;
}

void CParser::Take(const CUnicodeString& token)
{
    // Numbers are tried first, so a token that Value can read never becomes a name.
    if (double number = 0; Value(token, number)) {
        output.Add(std::make_unique<CNumber>(number));
    } else if (findInfo<CFunctionInfo>(token.View()) != nullptr || token == L"(") {
        pending.Add(token);
    } else if (token == L",") {
        // Ends one argument: in max(1 + 2, 3) the + goes out before the 3 is read. The opening
        // bracket stays pending for the next argument.
        popOperatorsToOutput();
    } else if (token == L")") {
        closeBracket();
    } else if (isOperator(token.View())) {
        pushOperator(token);
    } else {
        // Whatever matched nothing above counts as a variable. A misspelt function name lands here
        // too, and is refused only when Bind finds no feature of that name.
        output.Add(std::make_unique<CVariable>(token));
    }
}

void CParser::popOperatorsToOutput()
{
    while (!pending.IsEmpty() && isOperator(pending.Last().View())) {
        output.Add(CreateOperator(pop()));
    }
}

void CParser::closeBracket()
{
    for (;;) {
        Require(!pending.IsEmpty(), "a closing bracket has no opening one");
        const CUnicodeString top = pop();
        if (top == L"(") {
            break;
        }
        // A function met before the opening bracket had no brackets of its own, and CreateOperator
        // refuses it.
        output.Add(CreateOperator(top));
    }
    // A function right below the bracket owns it, and its term follows those of its arguments:
    // log(x) becomes x, log.
    if (!pending.IsEmpty()) {
        if (const CFunctionInfo* function = findInfo<CFunctionInfo>(pending.Last().View())) {
            pending.DeleteLast();
            output.Add(function->Create());
        }
    }
}

void CParser::pushOperator(const CUnicodeString& token)
{
    const COperatorInfo& info = requireOperator(token.View());
    // Sends out the pending operators that must act before this one. In 8 - 3 - 2 the second minus
    // meets one of equal priority, so the first goes out and the result is 3, not 7. A bracket or
    // a function stops the loop.
    while (!pending.IsEmpty()) {
        const COperatorInfo* top = findInfo<COperatorInfo>(pending.Last().View());
        if (top == nullptr
            || !(top->Priority > info.Priority || (top->Priority == info.Priority && !info.IsRightAssociative))) {
            break;
        }
        output.Add(top->Create());
        pending.DeleteLast();
    }
    pending.Add(token);
}

void CParser::Finish()
{
    // An unclosed bracket or a function without brackets is no operator, which CreateOperator refuses.
    while (!pending.IsEmpty()) {
        output.Add(CreateOperator(pop()));
    }
}

} // namespace

double CTermStack::Pop()
{
    Require(!values.IsEmpty(), "an operator or function lacks an operand");
    const double value = values.Last();
    values.DeleteLast();
    return value;
}

double CTermStack::Top() const
{
    Require(!values.IsEmpty(), "the formula gives no value");
    return values.Last();
}

void CVariable::Bind(const CFeaturesSet& set)
{
    // The reset lets a variable be bound again to another set, and is also what keeps the loop
    // running. With the features x, y, x the name x gets index 2.
    index = NotFound;
    for (int i = set.Size() - 1; i >= 0 && index == NotFound; --i) {
        if (set[i] == name) {
            index = i;
        }
    }
    Require(index != NotFound, "the formula names \"{}\", which the features lack", name);
}

void CVariable::Evaluate(std::span<const double> variables, CTermStack& stack) const
{
    RequireIndex(index, static_cast<int>(variables.size()));
    stack.Push(variables[index]);
}

void IBinaryFunction::Evaluate(std::span<const double>, CTermStack& stack) const
{
    // The right operand was pushed last. Taking them the other way round would make 7 - 2 give -5.
    const double right = stack.Pop();
    const double left = stack.Pop();
    stack.Push(Calculate(left, right));
}

int GetOperatorPriority(const CUnicodeString& name)
{
    return requireOperator(name.View()).Priority;
}

std::unique_ptr<ITerm> CreateOperator(const CUnicodeString& name)
{
    return requireOperator(name.View()).Create();
}

void SplitExpression(const CUnicodeString& formula, CArray<CUnicodeString>& tokens)
{
    CUnicodeString token;
    // Adds the token gathered so far, if there is one, so that repeated spaces and neighbouring
    // separators give no empty tokens.
    const auto complete = [&] {
        if (!token.IsEmpty()) {
            tokens.Add(token);
            token = CUnicodeString();
        }
    };
    for (const wchar_t character : formula.View()) {
        // Operators are looked up one character at a time, so one registered with a longer name
        // would never be cut out of a formula.
        const wchar_t text[] = {character, 0};
        if (character == L' ') {
            complete();
        } else if ((character == L'+' || character == L'-') && token.View().ends_with(L'e')) {
            // Keeps 1e-5 in one piece, and for this reason the branch precedes the one for
            // operators. It looks only at the last letter: size-1 is also one token, while size -
            // 1 is three, because the space has ended the name.
            token += character;
        } else if (isOperator(text) || isSeparator(text)) {
            complete();
            tokens.Add(text);
        } else {
            token += character;
        }
    }
    complete();
}

void ParseExpression(CTerms& terms, const CUnicodeString& formula)
{
    CArray<CUnicodeString> tokens;
    SplitExpression(formula, tokens);
    CParser parser(terms);
    for (const CUnicodeString& token : tokens) {
        parser.Take(token);
    }
    parser.Finish();
}

double EvaluateExpression(const CTerms& terms, std::span<const double> variables)
{
    // For 2 * x + 1 with x = 3 the terms are 2, x, *, 1, +, and the stack goes 2; 2 3; 6; 6 1; 7.
    CTermStack stack;
    for (const auto& term : terms) {
        term->Evaluate(variables, stack);
    }
    return stack.Top();
}

} // namespace Folion
