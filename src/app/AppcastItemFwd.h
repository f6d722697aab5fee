/*
 * Forward declaration of AppcastItem for headers that only refer to it.
 */
#pragma once

struct AppcastItem;
