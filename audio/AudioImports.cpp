/*
 * Holds the one global record of the audio layer's upward calls.
 */
#include "audio/AudioImports.h"

AudioImports g_AudioImports;
