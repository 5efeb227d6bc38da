// Registrations of the operator and rights forms.
void RegisterAdminForms() {}
