// Who the program is to the window system, for the form library.
#include "forms/Identity.h"

#include "RenderedSizes.h"

const forms::TProgramIdentity forms::ProgramIdentity = {
    .Name = "prismova",
    .DesktopId = "com.example.Prismova",
    .Icon = "prismova",
    .IconSizes = kWindowIconSizes,
};
