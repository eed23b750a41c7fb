// An alarm with an asynchronous reset active at 1 that sets its registers
// to 1: `armed` and the vector `hits`, which each trip counts down while
// armed; `ring` holds once the count reaches 0, until `clear` disarms.
module alarm(input wire clk, input wire rst, input wire trip, input wire clear, output wire ring);
  reg armed;
  reg [1:0] hits;
  always @(posedge clk or posedge rst)
    if (rst) begin
      armed <= 1'b1;
      hits <= 2'b11;
    end else if (clear) begin
      armed <= 1'b0;
    end else if (armed && trip && hits != 2'b00) begin
      hits <= hits - 2'b01;
    end
  assign ring = armed && hits == 2'b00;
endmodule
