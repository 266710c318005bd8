#include "core/constants/app_constants.h"

#include "core/utils/logging.h"

namespace {
QString framed(const QString &level, const QString &message)
{
    static const QString rule(40, QChar(u'─'));
    return QStringLiteral("┌%1\n│ %2 %3\n└%1").arg(rule, level, message);
}
} // namespace

void Logger::info(const QString &message) const
{
    qCInfo(lcApp).noquote() << framed(QStringLiteral("💡 INFO"), message);
}

void Logger::warning(const QString &message) const
{
    qCWarning(lcApp).noquote() << framed(QStringLiteral("⚠️ WARNING"), message);
}

void Logger::error(const QString &message, const QString &error) const
{
    const QString text = error.isEmpty() ? message : message + QStringLiteral("\n│ ") + error;
    qCCritical(lcApp).noquote() << framed(QStringLiteral("⛔ ERROR"), text);
}

const Logger &AppConstants::logger()
{
    static const Logger instance;
    return instance;
}

const QStringList &AppConstants::healthPartsOfCase()
{
    static const QStringList parts{
        QStringLiteral("Insured Tab"),  QStringLiteral("Hospital Tab"),
        QStringLiteral("Pharmacy Tab"), QStringLiteral("Pathology Tab"),
        QStringLiteral("Radiology Tab"), QStringLiteral("Other Consultation Tab"),
        QStringLiteral("Occupation Tab")};
    return parts;
}

const QStringList &AppConstants::motorPartsOfCase()
{
    static const QStringList parts{QStringLiteral("Driver Tab"), QStringLiteral("Garage Tab"),
                                   QStringLiteral("Insured Tab"), QStringLiteral("Spot Tab"),
                                   QStringLiteral("Police Tab"), QStringLiteral("Hospital Tab")};
    return parts;
}

const QStringList &AppConstants::tppPartsOfCase()
{
    static const QStringList parts{
        QStringLiteral("Driver Tab"),  QStringLiteral("Garage Tab"),
        QStringLiteral("Insured Tab"), QStringLiteral("Applicant Tab"),
        QStringLiteral("Spot Tab"),    QStringLiteral("Police Tab"),
        QStringLiteral("Court Visit Tab"), QStringLiteral("Hospital Tab")};
    return parts;
}

QString AppConstants::completionFlagOf(const QString &tabLabel)
{
    static const QList<std::pair<QString, QString>> flags{
        {QStringLiteral("Insured Tab"), QStringLiteral("insured_tab")},
        {QStringLiteral("Driver Tab"), QStringLiteral("driver_tab")},
        {QStringLiteral("Garage Tab"), QStringLiteral("garage_tab")},
        {QStringLiteral("Spot Tab"), QStringLiteral("spot_tab")},
        {QStringLiteral("Police Tab"), QStringLiteral("police_tab")},
        {QStringLiteral("Hospital Tab"), QStringLiteral("hospital_tab")},
        {QStringLiteral("Applicant Tab"), QStringLiteral("applicant_tab")},
        {QStringLiteral("Court Visit Tab"), QStringLiteral("court_tab")},
        {QStringLiteral("Pharmacy Tab"), QStringLiteral("pharmacy_tab")},
        {QStringLiteral("Pathology Tab"), QStringLiteral("pathology_tab")},
        {QStringLiteral("Radiology Tab"), QStringLiteral("radiology_tab")},
        {QStringLiteral("Other Consultation Tab"), QStringLiteral("other_consultation_tab")},
        {QStringLiteral("Occupation Tab"), QStringLiteral("occupation_tab")},
    };
    for (const auto &[tab, flag] : flags) {
        if (tab == tabLabel)
            return flag;
    }
    return {};
}

const QStringList &insuranceCompanies()
{
    static const QStringList companies{
        QStringLiteral("Acko GIC"),         QStringLiteral("Bajaj GIC"),
        QStringLiteral("Care Insurance"),   QStringLiteral("Cholamandalam GIC"),
        QStringLiteral("Future Generali India"), QStringLiteral("Godigit GIC"),
        QStringLiteral("HDFC Ergo"),        QStringLiteral("ICICI Lombard"),
        QStringLiteral("Kotak Zurich GIC"), QStringLiteral("Magma HDI GIC"),
        QStringLiteral("New India GIC"),    QStringLiteral("Oriental insurance"),
        QStringLiteral("Reliance GIC"),     QStringLiteral("Royal Sundaram GIC"),
        QStringLiteral("SBI GIC"),          QStringLiteral("Star Health"),
        QStringLiteral("TATA GIC"),         QStringLiteral("Universal Sompo GIC"),
        QStringLiteral("Zuno GIC")};
    return companies;
}

const QStringList &AppConstants::caseResults()
{
    static const QStringList results{QStringLiteral("Payable"), QStringLiteral("Repudiation"),
                                     QStringLiteral("Non Cooperation"), QStringLiteral("Withdrawn"),
                                     QStringLiteral("Sub-Standard")};
    return results;
}

const QStringList &AppConstants::tppCaseResults()
{
    static const QStringList results{QStringLiteral("Loss Minimization"),
                                     QStringLiteral("Fraud Case IV Plant"),
                                     QStringLiteral("Fraud Driver Plant"),
                                     QStringLiteral("Fraud Claimant Plant"),
                                     QStringLiteral("No DL case 3/181 section"),
                                     QStringLiteral("Dependency not proved"),
                                     QStringLiteral("Non-RTA case"),
                                     QStringLiteral("Double Petition file"),
                                     QStringLiteral("No Adversity Found"),
                                     QStringLiteral("185-Influence of alcohol"),
                                     QStringLiteral("Remarried Case")};
    return results;
}
