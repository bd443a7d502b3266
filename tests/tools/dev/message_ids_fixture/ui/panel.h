/* Two unsigned message ids that panel.cpp uses, 700 and 701. */
enum : unsigned { TEXT_TITLE = 700, TEXT_HELP = 701 };
