// A visitor made of lambdas, one for each alternative of a variant:
// std::visit(SOverloaded{[](const A&) {...}, [](const B&) {...}}, v).
#pragma once

template <class... F>
struct SOverloaded : F... {
    using F::operator()...;
};
template <class... F>
SOverloaded(F...) -> SOverloaded<F...>;
