#pragma once

#include "presentation/cubits/cubit.h"

#include <QStringList>

#include <variant>

struct ClaimFormInitial {
    bool operator==(const ClaimFormInitial &) const = default;
};

using ClaimFormState = std::variant<ClaimFormInitial>;

// Offers the fixed investigator choice of the intake forms; its state never
// changes.
class ClaimFormCubit : public Cubit<ClaimFormState> {
    Q_OBJECT
public:
    explicit ClaimFormCubit(QObject *parent = nullptr);

    // A copy: callers cannot change the holder's list.
    QStringList investigators() const { return m_investigators; }

private:
    const QStringList m_investigators{QStringLiteral("Miscellaneous")};
};
