/* Context ids of the help topics: IDP_Help's request 1 shows the first,
   request 2 the second. */
#define IDH_ABOUT_PLUGIN 120
#define IDH_SETTINGS_DIALOG 121
