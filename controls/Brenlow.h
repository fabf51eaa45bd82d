// Version of the Brenlow control library.
#pragma once

int BrenlowVersion();
