// Registrations of the settings dialogs.
void RegisterSettingsForms() {}
