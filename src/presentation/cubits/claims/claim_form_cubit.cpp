/*
 * Starts the investigator-choice cubit in its single, unchanging initial state.
 */
#include "presentation/cubits/claims/claim_form_cubit.h"

ClaimFormCubit::ClaimFormCubit(QObject *parent)
    : Cubit(ClaimFormInitial{}, parent)
{
}
