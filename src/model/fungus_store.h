// Placeholder until this file is written.
#pragma once
