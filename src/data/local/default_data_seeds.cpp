/*
 * Builds the lists of default rows anew from literals at each call. The account ids are shared
 * constants, so a payment method's receiptAccount always matches an account in the first list.
 * Position carries meaning as well: the demo writer takes accounts 0 and 1 as its cash box and its
 * bank.
 */
#include "data/local/default_data_seeds.h"

namespace {

// Fixed ids let the same row be recognised wherever it is created; a changed id would no longer
// match rows stored under the old one.
const QString kCashAccount = QStringLiteral("4n6bfcrgnca0vnhbyztn54y85vl67wi5");
const QString kBcaAccount = QStringLiteral("iyv6onxk4xs4bfvwzw01771dqkvn0bxm");
const QString kBriAccount = QStringLiteral("ns9wyi2f0pr85x31rn1iqb08qigkmcwj");

} // namespace

QList<DefaultAccountSeed> defaultAccountSeeds()
{
    return {
        {kCashAccount, QStringLiteral("Cash"), QStringLiteral("Kas")},
        {kBcaAccount, QStringLiteral("Bank"), QStringLiteral("Bank BCA")},
        {kBriAccount, QStringLiteral("Bank"), QStringLiteral("Bank BRI")},
    };
}

QList<DefaultPaymentMethodSeed> defaultPaymentMethodSeeds()
{
    const QString cashless = QStringLiteral("cashless");
    // Only cash is received in the cash account. The four cashless methods all land in the BCA
    // account, and none uses BRI.
    return {
        {QStringLiteral("cash"), QStringLiteral("Tunai"), QStringLiteral("cash"), kCashAccount},
        {QStringLiteral("qris"), QStringLiteral("QRIS"), cashless, kBcaAccount},
        {QStringLiteral("transfer"), QStringLiteral("Transfer"), cashless, kBcaAccount},
        {QStringLiteral("debit"), QStringLiteral("Kartu Debit"), cashless, kBcaAccount},
        {QStringLiteral("credit"), QStringLiteral("Kartu Kredit"), cashless, kBcaAccount},
    };
}

QList<DefaultUnitSeed> defaultUnitSeeds()
{
    // The last value is the sort position and follows the list order, so a unit put in the middle
    // means renumbering those after it.
    return {
        {QStringLiteral("unit-pcs"), QStringLiteral("Pcs"), QStringLiteral("pcs"), 1},
        {QStringLiteral("unit-dus"), QStringLiteral("Dus"), QStringLiteral("dus"), 2},
        {QStringLiteral("unit-pak"), QStringLiteral("Pak"), QStringLiteral("pak"), 3},
        {QStringLiteral("unit-lusin"), QStringLiteral("Lusin"), QStringLiteral("lsn"), 4},
        {QStringLiteral("unit-set"), QStringLiteral("Set"), QStringLiteral("set"), 5},
        {QStringLiteral("unit-gram"), QStringLiteral("Gram"), QStringLiteral("g"), 6},
        {QStringLiteral("unit-kilogram"), QStringLiteral("Kilogram"), QStringLiteral("kg"), 7},
        {QStringLiteral("unit-mililiter"), QStringLiteral("Mililiter"), QStringLiteral("ml"), 8},
        {QStringLiteral("unit-liter"), QStringLiteral("Liter"), QStringLiteral("l"), 9},
        {QStringLiteral("unit-meter"), QStringLiteral("Meter"), QStringLiteral("m"), 10},
    };
}
