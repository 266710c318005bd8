#include "core/constants/role_permissions.h"

const QList<std::pair<QString, QStringList>> &RolePermissions::roleCapabilities()
{
    static const QStringList managerCommon{
        QStringLiteral("case_management"),         QStringLiteral("investigator_oversight"),
        QStringLiteral("assign_investigators"),    QStringLiteral("reassign_investigators"),
        QStringLiteral("progress_reports"),        QStringLiteral("team_performance_metrics"),
        QStringLiteral("close_cases"),             QStringLiteral("approve_major_decisions")};
    static const QList<std::pair<QString, QStringList>> table{
        {QStringLiteral("admin"),
         {QStringLiteral("create_users"), QStringLiteral("modify_users"),
          QStringLiteral("deactivate_users"), QStringLiteral("access_all_cases"),
          QStringLiteral("administrative_functions"), QStringLiteral("system_configuration"),
          QStringLiteral("audit_trail_access"), QStringLiteral("create_motor_claims"),
          QStringLiteral("create_tpp_claims"), QStringLiteral("create_health_claims"),
          QStringLiteral("manage_investigators"), QStringLiteral("close_cases"),
          QStringLiteral("approve_decisions")}},
        {QStringLiteral("manager od"),
         managerCommon + QStringList{QStringLiteral("create_motor_claims"),
                                     QStringLiteral("od_dashboard_access")}},
        {QStringLiteral("manager tpp"),
         managerCommon + QStringList{QStringLiteral("create_tpp_claims"),
                                     QStringLiteral("tpp_dashboard_access")}},
        {QStringLiteral("manager health"),
         managerCommon + QStringList{QStringLiteral("create_health_claims"),
                                     QStringLiteral("health_dashboard_access")}},
        {QStringLiteral("investigator"),
         {QStringLiteral("field_investigation"), QStringLiteral("document_collection"),
          QStringLiteral("update_assigned_case_documents"), QStringLiteral("update_case_status"),
          QStringLiteral("submit_investigation_reports"), QStringLiteral("submit_evidence"),
          QStringLiteral("access_assigned_cases"), QStringLiteral("access_specific_tabs")}},
        {QStringLiteral("employee"),
         {QStringLiteral("basic_case_access"), QStringLiteral("data_entry"),
          QStringLiteral("create_new_cases"), QStringLiteral("update_basic_information"),
          QStringLiteral("view_assigned_cases"), QStringLiteral("general_reports"),
          QStringLiteral("create_tpp_claims")}},
    };
    return table;
}

bool RolePermissions::hasCapability(const std::optional<QString> &role, const QString &capability)
{
    if (!role)
        return false;
    const QString key = role->toLower();
    for (const auto &[name, capabilities] : roleCapabilities()) {
        if (name == key)
            return capabilities.contains(capability);
    }
    return false;
}

bool RolePermissions::canAccessFeature(const std::optional<QString> &role, const QString &feature)
{
    if (feature == QLatin1String("motor_claims"))
        return hasCapability(role, QStringLiteral("create_motor_claims"));
    if (feature == QLatin1String("tpp_claims"))
        return hasCapability(role, QStringLiteral("create_tpp_claims"));
    if (feature == QLatin1String("health_claims"))
        return hasCapability(role, QStringLiteral("create_health_claims"));
    if (feature == QLatin1String("user_management"))
        return hasCapability(role, QStringLiteral("create_users"));
    if (feature == QLatin1String("case_management"))
        return hasCapability(role, QStringLiteral("case_management"));
    if (feature == QLatin1String("investigation"))
        return hasCapability(role, QStringLiteral("field_investigation"));
    if (feature == QLatin1String("reports"))
        return hasCapability(role, QStringLiteral("progress_reports"))
            || hasCapability(role, QStringLiteral("general_reports"));
    return false;
}

QStringList RolePermissions::getAllowedRolesForFeature(const QString &feature)
{
    QStringList roles;
    for (const auto &entry : roleCapabilities()) {
        if (canAccessFeature(entry.first, feature))
            roles << entry.first;
    }
    return roles;
}
