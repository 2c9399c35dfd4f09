#pragma once

// Amplitude spectrum of one period of 256 samples: a radix-2 decimation-in-time transform in
// single precision, amplitudes scaled by 2/N so that a sinusoid of peak P reads P on its line.
void AmplitudeSpectrum(const float x[256], float amplitude[256]);
