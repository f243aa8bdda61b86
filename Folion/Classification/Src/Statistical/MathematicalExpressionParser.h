#pragma once

#include <Corbel/SelfRegister.h>
#include <Folion/Core/FeaturesSet.h>

// The formula language of the analytical mapping: numbers, variables, the operators + - * / and ^, brackets, and the
// functions log, max, min and safeLog. A formula is cut into tokens and turned into terms in postfix order, which
// are evaluated on a stack. Every error of the language is an internal error, met when the formula is parsed or
// evaluated. Stored formulas rely on the tokenizer's rule that a sign after a token ending in "e" continues it.
namespace Folion {

// The stack that terms are evaluated on. Up to 32 values need no allocation.
class CTermStack {
public:
    void Push(double value) { values.Add(value); }
    // An empty stack is an internal error.
    double Pop();
    double Top() const;

private:
    CFastArray<double, 32> values;
};

// One term of a postfix formula. The variables are given as values by index, which CVariable::Bind has chosen.
class ITerm {
public:
    virtual ~ITerm() = default;
    virtual void Evaluate(std::span<const double> variables, CTermStack& stack) const = 0;
};

class CNumber final : public ITerm {
public:
    explicit CNumber(double value) : value(value) {}
    void Evaluate(std::span<const double>, CTermStack& stack) const override { stack.Push(value); }

private:
    double value;
};

class CVariable final : public ITerm {
public:
    explicit CVariable(const CUnicodeString& name) : name(name) {}
    const CUnicodeString& GetName() const { return name; }
    // The value of the last feature of that name in the set; a name that the set lacks is an internal error.
    void Bind(const CFeaturesSet& set);
    void Evaluate(std::span<const double> variables, CTermStack& stack) const override;

private:
    CUnicodeString name;
    int index = -1;
};

class IUnaryFunction : public ITerm {
public:
    virtual double Calculate(const double& x) const = 0;
    void Evaluate(std::span<const double>, CTermStack& stack) const override { stack.Push(Calculate(stack.Pop())); }
};

// Pops the right operand, then the left one.
class IBinaryFunction : public ITerm {
public:
    virtual double Calculate(const double& left, const double& right) const = 0;
    void Evaluate(std::span<const double>, CTermStack& stack) const override;
};

class IOperator : public IBinaryFunction {};

using CTerms = CPointerArray<ITerm>;

// The registered functions and operators, found by their exact names.
struct CFunctionInfo : Corbel::CSelfRegisterListNode<CFunctionInfo> {
    CFunctionInfo(const wchar_t* name, std::unique_ptr<ITerm> (*create)()) : Name(name), Create(create) {}

    const wchar_t* Name;
    std::unique_ptr<ITerm> (*Create)();
};

struct COperatorInfo : Corbel::CSelfRegisterListNode<COperatorInfo> {
    COperatorInfo(const wchar_t* name, std::unique_ptr<ITerm> (*create)(), int priority, bool isRightAssociative) :
        Name(name), Create(create), Priority(priority), IsRightAssociative(isRightAssociative)
    {}

    const wchar_t* Name;
    std::unique_ptr<ITerm> (*Create)();
    int Priority;
    bool IsRightAssociative;
};

// Appends the tokens of the formula.
void SplitExpression(const CUnicodeString& formula, CArray<CUnicodeString>& tokens);
// Appends the terms of the formula in postfix order.
void ParseExpression(CTerms& terms, const CUnicodeString& formula);
// The value of a parsed formula: the top of the stack at the end.
double EvaluateExpression(const CTerms& terms, std::span<const double> variables);

// For a registered operator; any other name is an internal error.
int GetOperatorPriority(const CUnicodeString& name);
std::unique_ptr<ITerm> CreateOperator(const CUnicodeString& name);

} // namespace Folion
