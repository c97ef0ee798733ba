// zolta: under construction
