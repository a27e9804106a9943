/*
 * Returns a newly built list of colour names in #RRGGBB form; the order matters, as inserting an
 * entry shifts the index of those after it.
 */
#include "studies/DefaultSwatches.h"

QStringList defaultSwatches()
{
    return {QStringLiteral("#0094FF"), QStringLiteral("#FF6A00"), QStringLiteral("#FF006E"), QStringLiteral("#004586"),
            QStringLiteral("#FF420E"), QStringLiteral("#FFD320"), QStringLiteral("#579D1C"), QStringLiteral("#7E0021"),
            QStringLiteral("#83CAFF"), QStringLiteral("#314004"), QStringLiteral("#AECF00"), QStringLiteral("#4B1F6F"),
            QStringLiteral("#FF950E"), QStringLiteral("#C5000B"), QStringLiteral("#0084D1")};
}
