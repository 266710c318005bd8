#pragma once

#include "presentation/screens/shared/placeholder_screen.h"

#include <QVariant>

// A closed health claim with its closing comment and a reopen action.
class HealthCloseClaimDetailScreen : public PlaceholderScreen {
    Q_OBJECT
public:
    HealthCloseClaimDetailScreen(AppScope &scope, QVariant claim, QWidget *parent = nullptr);
    const QVariant &claim() const { return m_claim; }

private:
    QVariant m_claim;
};
