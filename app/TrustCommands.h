#pragma once

// `orvalt --set-engineer-password`: reads the password from standard input and keeps only its
// hash. Returns the exit status: 0, or 1 with the reason on standard error.
int RunSetEngineerPassword();
