// Registrations of the login-related forms (question change from the main menu).
void RegisterLoginForms() {}
